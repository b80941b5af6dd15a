/*
 * Serves the 33 built-in skins from Qt resources: a number picks a table entry whose sheet is read
 * and parsed into a SkinSource, and from that source come the composed style sheet (with the
 * shared base sheet), the palette and a menu swatch. Nothing is cached, so every call rereads and
 * reparses the resource. applySkin sets the application palette and style sheet together and
 * records the number in a file-local variable that currentSkin reports. A number outside 1 to 33,
 * or a source that cannot be read, clears both and records 0.
 */
#include "skin/skin.h"

#include "skin/skin_sheet.h"

#include <QApplication>
#include <QFile>
#include <QPainter>

#include <array>
#include <optional>

namespace ftq {

namespace {

// Skin n sits at index n - 1, which skinSource relies on; the array's size is fixed to skinCount
// at compile time.
constexpr std::array<SkinEntry, skinCount> skins{{
    {1, "Porcelain", "\xB0\xD7\xB4\xC9", ":/skins/01-porcelain.qss"},          // 白瓷
    {2, "Graphite", "\xCA\xAF\xC4\xAB", ":/skins/02-graphite.qss"},            // 石墨
    {3, "Sage", "\xBB\xD2\xC2\xCC", ":/skins/03-sage.qss"},                    // 灰绿
    {4, "Midnight", "\xCE\xE7\xD2\xB9", ":/skins/04-midnight.qss"},            // 午夜
    {5, "Sandstone", "\xC9\xB0\xD1\xD2", ":/skins/05-sandstone.qss"},          // 砂岩
    {6, "Lavender", "\xDE\xB9\xD2\xC2\xB2\xDD", ":/skins/06-lavender.qss"},    // 薰衣草
    {7, "Lagoon", "\xB1\xCC\xBA\xFE", ":/skins/07-lagoon.qss"},                // 碧湖
    {8, "Slate", "\xCA\xAF\xB0\xE5", ":/skins/08-slate.qss"},                  // 石板
    {9, "Blossom", "\xD3\xA3\xBB\xA8", ":/skins/09-blossom.qss"},              // 樱花
    {10, "Forest", "\xCB\xC9\xC1\xD6", ":/skins/10-forest.qss"},               // 松林
    {11, "Amber", "\xE7\xFA\xE7\xEA", ":/skins/11-amber.qss"},                 // 琥珀
    {12, "Arctic", "\xBC\xAB\xB5\xD8", ":/skins/12-arctic.qss"},               // 极地
    {13, "Espresso", "\xBF\xA7\xB7\xC8", ":/skins/13-espresso.qss"},           // 咖啡
    {14, "Classic", "\xBE\xAD\xB5\xE4", ":/skins/14-classic.qss"},             // 经典
    {15, "Mint", "\xB1\xA1\xBA\xC9", ":/skins/15-mint.qss"},                   // 薄荷
    {16, "Aubergine", "\xC7\xD1\xD7\xCF", ":/skins/16-aubergine.qss"},         // 茄紫
    {17, "Paper", "\xD6\xBD\xC4\xAB", ":/skins/17-paper.qss"},                 // 纸墨
    {18, "Steel", "\xB8\xD6\xBB\xD2", ":/skins/18-steel.qss"},                 // 钢灰
    {19, "Coral", "\xC9\xBA\xBA\xF7", ":/skins/19-coral.qss"},                 // 珊瑚
    {20, "Fjord", "\xCF\xBF\xCD\xE5", ":/skins/20-fjord.qss"},                 // 峡湾
    {21, "Olive", "\xE9\xCF\xE9\xAD", ":/skins/21-olive.qss"},                 // 橄榄
    {22, "Ink", "\xC4\xAB\xBA\xDA", ":/skins/22-ink.qss"},                     // 墨黑
    {23, "Sky", "\xC7\xE7\xBF\xD5", ":/skins/23-sky.qss"},                     // 晴空
    {24, "Burgundy", "\xBE\xC6\xBA\xEC", ":/skins/24-burgundy.qss"},           // 酒红
    {25, "Sunflower", "\xCF\xF2\xC8\xD5\xBF\xFB", ":/skins/25-sunflower.qss"}, // 向日葵
    {26, "Reef", "\xC9\xEE\xBA\xA3", ":/skins/26-reef.qss"},                   // 深海
    {27, "Denim", "\xC5\xA3\xD7\xD0", ":/skins/27-denim.qss"},                 // 牛仔
    {28, "Sepia", "\xBB\xB3\xBE\xC9", ":/skins/28-sepia.qss"},                 // 怀旧
    {29, "Ember", "\xD3\xE0\xBD\xFD", ":/skins/29-ember.qss"},                 // 余烬
    {30, "Jade", "\xF4\xE4\xB4\xE4", ":/skins/30-jade.qss"},                   // 翡翠
    {31, "Dusk", "\xC4\xBA\xC9\xAB", ":/skins/31-dusk.qss"},                   // 暮色
    {32, "Contrast", "\xB8\xDF\xB6\xD4\xB1\xC8", ":/skins/32-contrast.qss"},   // 高对比
    {33, "Pearl", "\xD5\xE4\xD6\xE9", ":/skins/33-pearl.qss"},                 // 珍珠
}};

QString readResource(std::string_view path)
{
    // Resource paths here are ASCII, so the Latin-1 conversion is exact; a missing resource gives
    // an empty QString, which is passed on unchanged.
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

std::optional<SkinSource> skinSource(int number)
{
    // The range check comes before indexing: 0, a negative number or 34 gives nullopt instead of
    // reading outside the table.
    if (number < 1 || number > skinCount)
        return std::nullopt;
    return readSkinSource(readResource(skins[number - 1].resource));
}

// Written only by applySkin; 0 means no skin is on.
int appliedSkin = 0;

} // namespace

std::span<const SkinEntry> skinTable()
{
    return skins;
}

QString skinStyleSheet(int number)
{
    const auto source = skinSource(number);
    if (!source)
        return {};
    return composeStyleSheet(readResource(":/skins/base.qss"), *source);
}

QPalette skinPalette(int number)
{
    const auto source = skinSource(number);
    return source ? paletteOf(*source) : QPalette();
}

QIcon skinSwatch(int number)
{
    const auto source = skinSource(number);
    if (!source)
        return {};
    const auto colour = [&](const char *name) {
        // A variable the skin does not define gives an empty string and so an invalid QColor.
        return QColor::fromString(source->variables.value(QLatin1StringView(name)));
    };
    QIcon icon;
    // Drawn at each size a menu may ask for, so a scaled desktop gets sharp edges.
    for (const int size : {16, 24, 32, 48}) {
        QPixmap swatch(size, size);
        QPainter painter(&swatch);
        // The frame grows with the size: 1 pixel at 16 and 24, 2 at 32, 3 at 48.
        const int border = std::max(1, size / 16);
        painter.fillRect(swatch.rect(), colour("border"));
        const QRect inside = swatch.rect().adjusted(border, border, -border, -border);
        painter.fillRect(inside, colour("window"));
        QRect bar = inside;
        // The accent bar fills the lower three eighths of the inside: at size 16 the inside is 14
        // high from y 1, so the bar starts at 1 + 14 * 5 / 8 = 9.
        bar.setTop(inside.top() + inside.height() * 5 / 8);
        painter.fillRect(bar, colour("accent"));
        // The first painter must end before the plain pixmap is added as the Off state and before
        // a second painter opens on the same pixmap.
        painter.end();
        icon.addPixmap(swatch, QIcon::Normal, QIcon::Off);

        // The chosen skin's swatch carries a tick, black edged in white, plain on any colour:
        // beside an icon, menus show no check mark of their own.
        QPainter ticked(&swatch);
        ticked.setRenderHint(QPainter::Antialiasing);
        const QPolygonF tick{
            {size * 0.22, size * 0.52}, {size * 0.42, size * 0.72}, {size * 0.80, size * 0.28}};
        // White is drawn first at twice the width, then black over it, which leaves a white edge
        // around a black tick.
        for (const auto &[pen, width] : {std::pair{Qt::white, 0.26}, std::pair{Qt::black, 0.13}}) {
            ticked.setPen(QPen(pen, size * width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            ticked.drawPolyline(tick);
        }
        ticked.end();
        icon.addPixmap(swatch, QIcon::Normal, QIcon::On);
    }
    return icon;
}

void applySkin(int number)
{
    // qobject_cast gives null under a plain QCoreApplication or when no application exists, and
    // then nothing changes, not even the recorded number.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    const auto source = skinSource(number);
    appliedSkin = source ? number : 0;
    // A default palette resolves to the style's own, which is how "no skin" looks.
    QApplication::setPalette(source ? paletteOf(*source) : QPalette());
    // An empty sheet removes whatever sheet a previous skin set.
    app->setStyleSheet(source ? composeStyleSheet(readResource(":/skins/base.qss"), *source)
                              : QString());
}

int currentSkin()
{
    return appliedSkin;
}

} // namespace ftq
