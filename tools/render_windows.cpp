// render_windows OUTPUT_DIR: writes main-window.png (skin 14), main-window-skin-NN.png for every
// skin, skins.png (a contact sheet of them all), main-window-busy.png (the look-up running) and
// notice-box.png (the help notice).
#include "app/main_window.h"
#include "app/main_window_texts.h"
#include "app/notice_box.h"
#include "app/open_address.h"
#include "skin/skin.h"
#include "ui_main_window.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

bool save(const QImage &picture, const QDir &out, const QString &name)
{
    const bool saved = picture.save(out.filePath(name));
    QTextStream(stderr) << (saved ? "wrote " : "FAILED ") << out.filePath(name) << '\n';
    return saved;
}

// The skins side by side at half size, each captioned with its number and name.
QImage contactSheet(const QList<QPair<QString, QImage>> &pictures)
{
    constexpr int columns = 6;
    constexpr int gap = 12;
    constexpr int caption = 20;
    const QSize cell = pictures.front().second.size() / 2;
    const int rows = int((pictures.size() + columns - 1) / columns);
    QImage sheet(gap + columns * (cell.width() + gap), gap + rows * (cell.height() + caption + gap),
                 QImage::Format_RGB32);
    sheet.fill(QColor(0x55, 0x58, 0x5e));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::white);
    for (int i = 0; i < pictures.size(); ++i) {
        const QPoint at(gap + (i % columns) * (cell.width() + gap),
                        gap + (i / columns) * (cell.height() + caption + gap));
        painter.drawText(QRect(at, QSize(cell.width(), caption)), Qt::AlignLeft | Qt::AlignVCenter,
                         pictures[i].first);
        painter.drawImage(QRect(at + QPoint(0, caption), cell), pictures[i].second);
    }
    return sheet;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: render_windows OUTPUT_DIR\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(QStringLiteral("."));

    // No browser and no files beside the tool when the window goes.
    ftq::setAddressOpener([](const std::string &) {});
    const QTemporaryDir keys;

    bool ok = true;
    {
        ftq::MainWindow window(keys.path());
        window.show();
        QList<QPair<QString, QImage>> skins;
        for (const ftq::SkinEntry &skin : ftq::skinTable()) {
            ftq::applySkin(skin.number);
            const QString number = QStringLiteral("%1").arg(skin.number, 2, 10, QLatin1Char('0'));
            const QImage picture = window.grab().toImage();
            ok &= save(picture, out, QStringLiteral("main-window-skin-%1.png").arg(number));
            skins.append({number + u' ' + QString::fromLatin1(skin.name), picture});
        }
        ok &= save(contactSheet(skins), out, QStringLiteral("skins.png"));
        ftq::applySkin(14);
        ok &= save(window.grab().toImage(), out, QStringLiteral("main-window.png"));

        Ui::MainWindow &form = window.form();
        form.透明标签1->hide();
        form.透明标签2->hide();
        form.图片框1->show();
        form.透明标签3->show();
        ok &= save(window.grab().toImage(), out, QStringLiteral("main-window-busy.png"));

        const auto box =
            ftq::makeNoticeBox({ftq::mainWindowText::help, ftq::noticeStyle::information,
                                "\xD3\xD1\xC7\xE9\xCC\xE1\xD0\xD1", &window});
        box->show();
        ok &= save(box->grab().toImage(), out, QStringLiteral("notice-box.png"));
    }
    return ok ? 0 : 1;
}
