// render_windows OUTPUT_DIR: writes main-window.png (skin 14), main-window-skin-NN.png for every
// skin, skins.png (a contact sheet of them all), main-window-busy.png (the look-up running),
// main-window-report.png (a report shown), notice-box.png (the help notice), bind-window.png,
// update-window.png (the update check's log while the page is fetched) and
// history-window.png (a few kept look-ups, one selected), also in skin 04 as
// history-window-04.png, and skin-menu.png (the main window's menu with its 皮肤 list open).
#include "app/main_window.h"
#include "app/main_window_texts.h"
#include "app/notice_box.h"
#include "app/open_address.h"
#include "app/widget_text.h"
#include "flows/bind_window.h"
#include "flows/history/history_store.h"
#include "flows/history/history_window.h"
#include "flows/query.h"
#include "flows/update_check.h"
#include "flows/update_window.h"
#include "skin/skin.h"
#include "ui_history_window.h"
#include "ui_main_window.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimeZone>

namespace {

// A decoded reply of the service (model in 936: 深空黑) and a pattern reading its six values.
constexpr char sampleReply[] =
    "{\"SerialNumber\":\"F2LXK0ABHG7F\",\"FirstActivateTime\":\"2023-05-01 10:22:31\","
    "\"LastRestoreTime\":\"2024-01-15 08:00:00\",\"Model\":\"iPhone 14 \xC9\xEE\xBF\xD5\xBA\xDA\","
    "\"FaceTime\":\"+86 138 0013 8000\",\"Remain\":\"97\"}";
constexpr char samplePattern[] =
    "\"serialnumber\":\"([^\"]*)\".*\"firstactivatetime\":\"([^\"]*)\".*"
    "\"lastrestoretime\":\"([^\"]*)\".*\"model\":\"([^\"]*)\".*"
    "\"facetime\":\"([^\"]*)\".*\"remain\":\"([^\"]*)\"";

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

// The main window with its menu open at a right-click and the 皮肤 list beside it, drawn
// together as the screen shows them.
bool saveSkinMenu(ftq::MainWindow &window, const QDir &out)
{
    auto *menu = window.findChild<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
    QMenu *skins = menu ? menu->actions().value(0)->menu() : nullptr;
    if (!skins)
        return false;
    menu->popup(window.mapToGlobal(QPoint(150, 110)));
    menu->setActiveAction(skins->menuAction());
    skins->popup(menu->geometry().topRight() - QPoint(2, 0));
    QRect area = window.frameGeometry().united(menu->geometry()).united(skins->geometry());
    QImage picture(area.size(), QImage::Format_RGB32);
    picture.fill(QColor(0x55, 0x58, 0x5e));
    QPainter painter(&picture);
    for (QWidget *shown : {static_cast<QWidget *>(&window), static_cast<QWidget *>(menu),
                           static_cast<QWidget *>(skins)})
        painter.drawPixmap(shown->geometry().topLeft() - area.topLeft(), shown->grab());
    painter.end();
    skins->close();
    menu->close();
    return save(picture, out, QStringLiteral("skin-menu.png"));
}

// The history window over a throw-away store of a few look-ups, the second one selected.
bool saveHistoryWindow(const QDir &out)
{
    const QTemporaryDir dir;
    ftq::HistoryStore store(dir.filePath(QStringLiteral("history.sqlite3")));
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 12), QTimeZone::utc());
    const ftq::ReportValues devices[] = {
        // iPhone 14 Pro 深空黑色
        {"iPhone 14 Pro \xC9\xEE\xBF\xD5\xBA\xDA\xC9\xAB", "F2LXK0ABHG7F", "2023-05-01 10:22:31",
         "2024-01-15 08:00:00", "+86 138 0013 8000", "97"},
        // iPhone 13 午夜色
        {"iPhone 13 \xCE\xE7\xD2\xB9\xC9\xAB", "356789101234567", "2022-02-11 19:40:02",
         "2023-11-30 21:15:47", "+86 139 2288 0417", "96"},
        {"iPhone 12 mini", "C39ZK1Q2N7F1", "2021-08-20 14:03:55", "", "", "95"},
        {"iPhone XR", "DX3WJ2M8KXKN", "2019-12-24 11:30:00", "2020-06-01 09:09:09",
         "+86 186 0101 2020", "94"},
    };
    int minutes = 0;
    for (const ftq::ReportValues &values : devices)
        ftq::recordLookup(store, "A7Q2-9KD3-XM41-PL08", values, "FirstActivateTime", true,
                          start.addSecs(60 * (minutes += 11)));
    ftq::HistoryWindow window(store);
    window.show();
    window.form().超级列表框1->selectRow(1);
    bool ok = save(window.grab().toImage(), out, QStringLiteral("history-window.png"));
    ftq::applySkin(4);
    ok &= save(window.grab().toImage(), out, QStringLiteral("history-window-04.png"));
    ftq::applySkin(14);
    return ok;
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
        ok &= saveSkinMenu(window, out);

        Ui::MainWindow &form = window.form();
        form.透明标签1->hide();
        form.透明标签2->hide();
        form.图片框1->show();
        form.透明标签3->show();
        ok &= save(window.grab().toImage(), out, QStringLiteral("main-window-busy.png"));

        form.图片框1->hide();
        form.透明标签3->hide();
        const ftq::QueryReading reading = ftq::readQueryReply(sampleReply, samplePattern);
        form.透明标签1->setText(ftq::toShownText(reading.reportArea));
        form.透明标签1->show();
        ok &= save(window.grab().toImage(), out, QStringLiteral("main-window-report.png"));

        const auto box =
            ftq::makeNoticeBox({ftq::mainWindowText::help, ftq::noticeStyle::information,
                                "\xD3\xD1\xC7\xE9\xCC\xE1\xD0\xD1", &window});
        box->show();
        ok &= save(box->grab().toImage(), out, QStringLiteral("notice-box.png"));
    }
    {
        ftq::BindWindow window;
        window.show();
        ok &= save(window.grab().toImage(), out, QStringLiteral("bind-window.png"));
    }
    {
        ftq::UpdateWindow window({});
        window.appendLine(std::string(ftq::firstLogLine()));
        for (const std::string &line : ftq::connectedLogLines())
            window.appendLine(line);
        window.show();
        ok &= save(window.grab().toImage(), out, QStringLiteral("update-window.png"));
    }
    ok &= saveHistoryWindow(out);
    return ok ? 0 : 1;
}
