/*
 * Drives the main window under Qt Test, with hooks that record address openings and notice boxes
 * instead of performing them. Each test builds a fresh MainWindow over a new temporary directory
 * that holds the key choice in two files: 状态.ini with a tick state ("1" ticked, "2" not) and
 * 配置文件.ini with the key's bytes in code page 936. A table checks each control's class, place, text
 * and visibility. Other tests cover button wiring, the order of start-up work, saving the key on
 * every change and on close, restoring it without rewriting, and the busy picture's animation and
 * skin colours. A skin applies to the whole application, so every test that applies one sets skin
 * 0 again at its end.
 */
#include "tests/app/control_text.h"

#include "app/build_constants.h"
#include "app/busy_picture.h"
#include "app/key_choice.h"
#include "app/main_window.h"
#include "app/notice_box.h"
#include "app/open_address.h"
#include "app/widget_text.h"
#include "app/window_loader.h"
#include "skin/skin.h"
#include "ui_main_window.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using ftq::MainWindow;

namespace {

// The window's texts as the program holds them, in code page 936.
const std::string notes =
    "\xD6\xD8\xD2\xAA\xCB\xB5\xC3\xF7\xA3\xBA \r\n\r\n  \xB5\xDA\xD2\xBB\xB2\xE9\xD1\xAF \xC7\xEB"
    "\xBD\xF8\xD0\xD0key\xB0\xF3\xB6\xA8\xA3\xA8\xD2\xAA\xB2\xE9\xD1\xAF\xB5\xC4\xD0\xF2\xC1\xD0"
    "\xBA\xC5\xB0\xF3\xB6\xA8key\xA3\xA9\r\n\r\n  \xC8\xE7\xB9\xFB\xB2\xE9\xD1\xAF\xBD\xE1\xB9\xFB"
    "\xD6\xBB\xCF\xD4\xCA\xBE\xC4\xE3\xB0\xF3\xB6\xA8\xB5\xC4IMEI\xBB\xF2\xD5\xDF\xD0\xF2\xC1\xD0"
    "\xBA\xC5\xC7\xEB\xC1\xAA\xCF\xB5\xBF\xCD\xB7\xFE\xA3\xA1 \r\n\r\n\xA3\xA8\xD2\xF2\xCE\xAA\xD3"
    "\xD0\xBF\xC9\xC4\xDC\xC4\xE3\xB5\xC4\xD0\xF2\xC1\xD0\xBA\xC5\xB4\xED\xB5\xC4\xA3\xAC\xBB\xF2"
    "\xD5\xDF\xCA\xDB\xBA\xF3\xD3\xD0\xCE\xAC\xD0\xDE\xBC\xC7\xC2\xBC\xD2\xD1\xD7\xA2\xCF\xFA\xA3"
    "\xA9\r\n\r\n  \xC8\xE7\xB9\xFB"
    "facetime\xBA\xC5\xC2\xEB\xCE\xAA\xBF\xD5\xCB\xB5\xC3\xF7\xC3"
    "\xBB\xD3\xD0\xBC\xA4\xBB\xEE\xBC\xC7\xC2\xBC\xA1\xA3 \r\n\r\n  \xC4\xCD\xD0\xC4\xB5\xC8\xB4"
    "\xFD\xB6\xD4\xB7\xBD\xBC\xA4\xBB\xEE\xA1\xA3\xBA\xCF\xC0\xED\xB0\xB2\xC5\xC5\xBA\xC3\xB2\xE9"
    "\xD1\xAF\xCA\xB1\xBC\xE4\xA3\xA1\r\n\r\n";
const std::string caption = "Kiv  FaceTime \xB2\xE9\xD1\xAF\xC6\xF7 v1.0.0 QQ\xA3\xBA";
// Built from byte pieces and the group and contact constants, then compared through shown() like
// every other text row.
const std::string statusLine = std::string("iphone\xBD\xBB\xC1\xF7\xC8\xBA:") + ftq::userGroup +
                               "  iphone\xB1\xBB\xCD\xB5\xCC\xD6\xC2\xDB\xC8\xBA\xA3\xBA" +
                               ftq::theftGroup + " \xBF\xCD\xB7\xFEQQ\xA3\xBA" +
                               ftq::supportContact;

// Labels break lines on "\n"; the program's texts carry "\r\n".
QString shown(const std::string &gbk)
{
    // For example "a\r\nb" becomes "a\nb", which is how a multi-line label holds it.
    return ftq::toUiText(gbk).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Gives "<missing>" when the file cannot be opened, so a test can tell an absent file from one
// that exists but is empty.
QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Qt Test runs each private slot as one test and calls init before each, so no test sees another's
// window, files or hook records.
class MainWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_keys;
    // Every address the opener hook received, in order.
    std::vector<std::string> m_opened;
    // Every notice the answerer hook received, in order.
    std::vector<ftq::NoticeRequest> m_notices;

    // Each window is pointed at the current test's temporary directory, so key files never carry
    // over from one test to the next.
    std::unique_ptr<MainWindow> makeWindow()
    {
        return std::make_unique<MainWindow>(m_keys->path());
    }

    QString keyFile(const QString &name) const { return m_keys->filePath(name); }

private Q_SLOTS:
    // A new QTemporaryDir replaces the old one, which removes the previous test's key files.
    void init()
    {
        m_keys = std::make_unique<QTemporaryDir>();
        m_opened.clear();
        m_notices.clear();
        // No address is really opened; it is only recorded for tests such as shop_opensKeyShop.
        ftq::setAddressOpener([this](const std::string &address) { m_opened.push_back(address); });
        // No box is really shown; each request is recorded and answered with 1.
        ftq::setNoticeAnswerer([this](const ftq::NoticeRequest &request) {
            m_notices.push_back(request);
            return 1;
        });
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");

        // The object name doubles as the row name. The text goes through shown() so that code page
        // 936 bytes and "\r\n" compare equal to what the control displays.
        auto row = [](const char *name, const char *kind, QRect rect, const std::string &text,
                      bool visible) {
            QTest::newRow(name) << QString::fromUtf8(name) << QString::fromLatin1(kind) << rect
                                << shown(text) << visible;
        };
        row("标签1", "QLabel", {21, 48, 104, 24},
            "\xC7\xEB\xCA\xE4\xC8\xEB\xB2\xE9\xD1\xAF\xB5\xC4key\xA3\xBA", true);
        row("编辑框1", "QLineEdit", {136, 48, 152, 20}, "", true);
        row("按钮1", "QPushButton", {296, 27, 56, 32}, "\xB2\xE9\xD1\xAF", true);
        row("按钮4", "QPushButton", {352, 27, 56, 32}, "\xB0\xEF\xD6\xFA", true);
        row("按钮3", "QPushButton", {296, 59, 56, 32}, "\xBB\xF1\xC8\xA1Key", true);
        row("按钮2", "QPushButton", {352, 59, 56, 32}, "key\xB0\xF3\xB6\xA8", true);
        row("选择框1", "QCheckBox", {224, 72, 64, 24}, "\xBC\xC7\xD7\xA1Key", true);
        row("按钮5", "QPushButton", {352, 91, 56, 32}, "\xB2\xE9\xD1\xAF\xBC\xC7\xC2\xBC", true);
        row("透明标签2", "QLabel", {72, 136, 360, 176}, notes, true);
        row("透明标签1", "QLabel", {64, 136, 320, 200}, "", true);
        // This control and the next are expected to stay hidden even after the window is shown.
        row("图片框1", "ftq::BusyPicture", {144, 184, 136, 8}, "", false);
        row("透明标签3", "QLabel", {144, 200, 144, 16},
            "\xB2\xE9\xD1\xAF\xD6\xD0.....\xC7\xEB\xC9\xD4\xBA\xF3\xA3\xA1\xA3\xA1\xA3\xA1", false);
        // Along the bottom edge of whatever client area the frame leaves (447 x 392 with the
        // designer's frame).
        row("状态条1", "QStatusBar", {}, statusLine, true);
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(bool, visible);
        const auto window = makeWindow();
        window->show();

        auto *control = window->findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
        // The status row carries a null rect, so its place is derived from the window. With a 447
        // x 392 client area it becomes QRect(0, 372, 447, 20).
        if (geometry.isNull())
            geometry = QRect(0, window->height() - 20, window->width(), 20);
        QCOMPARE(control->geometry(), geometry);
        QCOMPARE(textOf(control), text);
        QCOMPARE(control->isVisible(), visible);
        // Every control whose name begins with 透明标签 must leave its background unfilled.
        if (name.startsWith(QStringLiteral("透明标签")))
            QVERIFY(!control->autoFillBackground());
    }

    // The history button came later than the rest: it must leave every other control uncovered.
    void historyButton_coversNoOtherControl()
    {
        const auto window = makeWindow();
        const QRect button = window->form().按钮5->geometry();
        // Only direct children are compared, because a nested widget's geometry is relative to its
        // own parent.
        for (const QWidget *control : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (control != window->form().按钮5)
                QVERIFY2(!control->geometry().intersects(button),
                         qPrintable(control->objectName()));
    }

    void window_captionPlaceAndSize()
    {
        const auto window = makeWindow();
        QVERIFY(!window->isVisible());
        // The title is the caption bytes with the support contact appended, converted once as a
        // whole.
        QCOMPARE(window->windowTitle(), ftq::toUiText(caption + ftq::supportContact));
        window->show();
        // The frame geometry is checked only after show, since the frame exists only then.
        QCOMPARE(window->frameGeometry(), QRect(50, 50, 453, 420));
        QCOMPARE(window->form().编辑框1->echoMode(), QLineEdit::Normal);
        QVERIFY(window->form().透明标签2->wordWrap());
    }

    void enterInKeyField_pressesQueryButton()
    {
        const auto window = makeWindow();
        window->show();
        QSignalSpy clicked(window->form().按钮1, &QPushButton::clicked);
        // Return in the key field must click 按钮1 exactly once.
        QTest::keyClick(window->form().编辑框1, Qt::Key_Return);
        QCOMPARE(clicked.count(), 1);
    }

    void help_showsTheHelpNoticeWithDefaults()
    {
        const auto window = makeWindow();
        window->show();
        window->form().按钮4->click();
        QCOMPARE(m_notices.size(), std::size_t(1));
        const ftq::NoticeRequest &notice = m_notices[0];
        // The message is 443 bytes long; only its first and last bytes are compared.
        QCOMPARE(notice.message.size(), std::size_t(443));
        QVERIFY(notice.message.starts_with("\xCE\xCA\xA3\xBA"));
        QVERIFY(notice.message.ends_with("\xA1\xA3\r\n"));
        QCOMPARE(notice.style, 0x40);
        QCOMPARE(notice.title, std::string("\xD3\xD1\xC7\xE9\xCC\xE1\xD0\xD1"));
        // The main window owns the help notice, so the notice sits over it.
        QCOMPARE(notice.owner, window.get());
    }

    void shop_opensKeyShop()
    {
        const auto window = makeWindow();
        // The window is never shown, so the shop button works without the window on screen.
        window->form().按钮3->click();
        QCOMPARE(m_opened, std::vector<std::string>{ftq::keyShopAddress});
    }

    // Skin and key come first, then the update window, modally; only the update check may show
    // the main window, so creation alone leaves it hidden.
    void creation_appliesSkinRestoresKeyThenLoadsUpdateWindowModally()
    {
        // The key is written with a tick and with spaces on both sides, which must survive the
        // round trip unchanged.
        ftq::writeKeyChoice(m_keys->path(), {true, " remembered "});
        const auto window = makeWindow();
        struct Seen
        {
            QString skin;
            QString key;
            bool mainHidden = false;
            bool modal = false;
        };
        // The two lambdas capture nothing, so they reach the results and the window through these
        // statics.
        static Seen seen;
        static MainWindow *mainWindow = nullptr;
        mainWindow = window.get();
        ftq::programWindows().define(
            ftq::updateWindowId, [] { return new QWidget; },
            [](QWidget *update) {
                // A snapshot taken when the update window is handed over: the skin and key are
                // already in place and the main window is still hidden.
                seen = {qApp->styleSheet(), mainWindow->form().编辑框1->text(),
                        !mainWindow->isVisible(), false};
                // The zero-delay timer fires only once the update window's modal loop runs. It
                // records whether that window is modal and visible, then closes it so
                // onMainWindowCreated can return.
                QTimer::singleShot(0, update, [update] {
                    seen.modal = update->isModal() && update->isVisible();
                    update->close();
                });
            });
        // The whole start-up sequence runs here, and only returns after the update window above
        // has closed.
        window->onMainWindowCreated();

        QCOMPARE(seen.skin, ftq::skinStyleSheet(14));
        QVERIFY(!seen.skin.isEmpty());
        QCOMPARE(seen.key, QStringLiteral(" remembered "));
        QVERIFY(window->form().选择框1->isChecked());
        QVERIFY(seen.mainHidden);
        QVERIFY(seen.modal);
        QVERIFY(!window->isVisible());
        // After closing, the update window is no longer registered under its id.
        QVERIFY(!ftq::programWindows().find(ftq::updateWindowId));
        // Puts back skin 0 so the next tests see the default style sheet.
        ftq::applySkin(0);
    }

    void tickWithEmptyKey_remembersEmptyKey()
    {
        auto window = makeWindow();
        window->show();
        // A real mouse click at (5, 12) inside the 64 x 24 box.
        QTest::mouseClick(window->form().选择框1, Qt::LeftButton, {}, QPoint(5, 12));
        QVERIFY(window->form().选择框1->isChecked());
        // Ticking with an empty field still saves at once: the state file holds "1" and the key
        // file exists but is empty, not missing.
        QCOMPARE(fileContent(keyFile(QStringLiteral("状态.ini"))), QByteArray("1"));
        QCOMPARE(fileContent(keyFile(QStringLiteral("配置文件.ini"))), QByteArray());

        // Replacing the pointer destroys the first window before the second is built over the same
        // directory.
        window = makeWindow();
        window->restoreKeyChoice();
        QVERIFY(window->form().选择框1->isChecked());
        QVERIFY(window->form().编辑框1->text().isEmpty());
    }

    // The key standing in the field when the window closes is the one the next start shows.
    void tickThenEditThenClose_restoresKeyAtClosing()
    {
        auto window = makeWindow();
        window->form().编辑框1->setText(QStringLiteral("first"));
        // Ticking saves "first" at once, as the next check shows.
        window->form().选择框1->click();
        QCOMPARE(fileContent(keyFile(QStringLiteral("配置文件.ini"))), QByteArray("first"));
        window->form().编辑框1->setText(QStringLiteral(" 键 second "));
        // Destroying the window saves the text now in the field and sends the home page address to
        // the opener.
        window.reset();
        QCOMPARE(fileContent(keyFile(QStringLiteral("配置文件.ini"))),
                 QByteArray(" \xBC\xFC second "));
        QCOMPARE(m_opened, std::vector<std::string>{ftq::homePageAddress});

        window = makeWindow();
        window->restoreKeyChoice();
        QCOMPARE(window->form().编辑框1->text(), QStringLiteral(" 键 second "));
    }

    void clearThenClose_keepsOldKeyButForgetsIt()
    {
        auto window = makeWindow();
        window->form().编辑框1->setText(QStringLiteral("old"));
        window->form().选择框1->click();
        // The second click unticks the box.
        window->form().选择框1->click();
        QVERIFY(!window->form().选择框1->isChecked());
        window.reset();
        // Unticking records "2", while the key file still holds the earlier key bytes.
        QCOMPARE(fileContent(keyFile(QStringLiteral("状态.ini"))), QByteArray("2"));
        QCOMPARE(fileContent(keyFile(QStringLiteral("配置文件.ini"))), QByteArray("old"));

        window = makeWindow();
        window->restoreKeyChoice();
        QVERIFY(!window->form().选择框1->isChecked());
        // With state "2", restoring leaves the field empty even though key bytes remain on disk.
        QVERIFY(window->form().编辑框1->text().isEmpty());
    }

    // However the box changes (a click, the space bar, a program, an assistive tool's toggle), the
    // choice is saved at once, not only when the window closes.
    void rememberKey_savedOnEveryChange_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("click") << 0;
        QTest::newRow("space bar") << 1;
        QTest::newRow("setChecked") << 2;
        QTest::newRow("toggle action") << 3;
    }

    void rememberKey_savedOnEveryChange()
    {
        QFETCH(int, way);
        const auto window = makeWindow();
        window->show();
        // Waits until the window is exposed so that mouse and key events reach the box.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCheckBox *box = window->form().选择框1;
        const auto change = [&] {
            switch (way) {
            case 0:
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 12));
                break;
            case 1:
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Space);
                break;
            case 2:
                box->setChecked(!box->isChecked());
                break;
            case 3:
                // Toggles through the accessibility interface, the way an assistive tool would.
                QAccessible::queryAccessibleInterface(box)->actionInterface()->doAction(
                    QAccessibleActionInterface::toggleAction());
                break;
            }
        };
        // Surrounding spaces are part of the key and must be saved exactly.
        window->form().编辑框1->setText(QStringLiteral(" K-1 "));
        change();
        QVERIFY(box->isChecked());
        QCOMPARE(fileContent(keyFile(QStringLiteral("状态.ini"))), QByteArray("1"));
        QCOMPARE(fileContent(keyFile(QStringLiteral("配置文件.ini"))), QByteArray(" K-1 "));

        window->form().编辑框1->setText(QStringLiteral("K-2"));
        change();
        QVERIFY(!box->isChecked());
        QCOMPARE(fileContent(keyFile(QStringLiteral("状态.ini"))), QByteArray("2"));
        // Unticking writes only the state file. The key file keeps " K-1 ", not the "K-2" now in
        // the field.
        QCOMPARE(fileContent(keyFile(QStringLiteral("配置文件.ini"))), QByteArray(" K-1 "));
    }

    // Restoring ticks the box without saving: the key file keeps every byte, also those the
    // field cannot hold (after a zero byte, or no code page 936 text at all).
    void restore_leavesTheFilesAsTheyAre()
    {
        // The explicit length of 16 keeps the zero byte and the ten bytes after it, which a plain
        // C string would drop.
        const QByteArray key("K\x81\x30-\xFF\0after zero", 16);
        for (const auto &[name, bytes] : {std::pair{QStringLiteral("状态.ini"), QByteArray("1")},
                                          std::pair{QStringLiteral("配置文件.ini"), key}}) {
            QFile file(keyFile(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const auto window = makeWindow();
        window->restoreKeyChoice();
        QVERIFY(window->form().选择框1->isChecked());
        // Only the first character is checked, because the field cannot hold every byte that
        // follows.
        QVERIFY(window->form().编辑框1->text().startsWith(u'K'));
        QCOMPARE(fileContent(keyFile(QStringLiteral("状态.ini"))), QByteArray("1"));
        // The key file is byte-for-byte unchanged, so restoring wrote nothing.
        QCOMPARE(fileContent(keyFile(QStringLiteral("配置文件.ini"))), key);
    }

    void busyPicture_loopsFourFramesWhileShown()
    {
        ftq::BusyPicture picture;
        // Frames are 10 pixels tall even though the widget below is sized to 8.
        QCOMPARE(picture.frame(0).size(), QSize(136, 10));
        QVERIFY(picture.frame(0) != picture.frame(1));
        picture.resize(136, 8);
        picture.show();
        // Waiting first for frame 3 and then for frame 0 shows the loop running through four
        // frames and wrapping.
        QTRY_COMPARE(picture.currentFrame(), 3);
        QTRY_COMPARE(picture.currentFrame(), 0);
        picture.hide();
        // Once hidden, the frame must stay the same across a 400 ms wait.
        const int stopped = picture.currentFrame();
        QTest::qWait(400);
        QCOMPARE(picture.currentFrame(), stopped);
    }

    // The strip is drawn in the accent of whichever skin is on, also one applied after it was
    // made.
    void busyPicture_followsTheSkinsAccent_data()
    {
        QTest::addColumn<int>("skin");
        for (const int skin : {14, 4, 22, 32})
            QTest::addRow("skin %d", skin) << skin;
    }

    void busyPicture_followsTheSkinsAccent()
    {
        QFETCH(int, skin);
        // The picture is made before the skin is applied, so it must follow a skin change that
        // comes later.
        ftq::BusyPicture picture;
        ftq::applySkin(skin);
        const QColor accent = ftq::skinPalette(skin).color(QPalette::Highlight);
        // QTRY_COMPARE allows the new colour to arrive through event processing. Frame 2 is
        // checked 24 pixels further along than frame 0.
        QTRY_COMPARE(picture.frame(0).pixelColor(20, 5), accent);
        QCOMPARE(picture.frame(2).pixelColor(20 + 24, 5), accent);
        ftq::applySkin(0);
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
