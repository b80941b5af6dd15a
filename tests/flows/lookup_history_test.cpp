// Every paid look-up lands in the history before the user is told of it, or the user is told why
// it could not; the main window opens the history in front of it, and the report it shows can be
// selected and copied exactly as shown.
#include "tests/flows/flow_fixture.h"
#include "tests/flows/history/history_fixture.h"

#include "app/app_state.h"
#include "app/form_window.h"
#include "flows/history/history_store.h"
#include "flows/history/history_window.h"
#include "flows/history_wiring.h"
#include "flows/query_runner.h"
#include "ui_history_window.h"
#include "web/web_access.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

const QString &record = sampleRecord;
const std::string &pattern = samplePattern;

QByteArray gbkBytes(const QString &text)
{
    return QByteArray::fromStdString(gbk(text.toStdString()));
}

const QString success = QStringLiteral(u"查询成功！");

QString notKept(const QString &reason)
{
    return QStringLiteral(u"查询记录保存失败：") + reason +
           QStringLiteral(u" 报告仍显示在窗口中 请复制保存！");
}

// Notes whether the main window stayed on top at the moment a history window was shown.
class ShowWatch : public QObject
{
public:
    explicit ShowWatch(QWidget &mainWindow) : m_mainWindow(mainWindow)
    {
        qApp->installEventFilter(this);
    }
    ~ShowWatch() override { qApp->removeEventFilter(this); }

    std::optional<bool> mainOnTopAtShow;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<ftq::HistoryWindow *>(watched))
            mainOnTopAtShow = m_mainWindow.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        return false;
    }

private:
    QWidget &m_mainWindow;
};

// What lookup_child said, line by line, and how it ended.
struct ChildRun
{
    QStringList lines;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = 0;
};

ChildRun runChild(const QString &history, const QString &mode)
{
    QProcess child;
    child.start(QStringLiteral(LOOKUP_CHILD), {history, mode});
    ChildRun run;
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
    }
    run.status = child.exitStatus();
    run.code = child.exitCode();
    run.lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

} // namespace

class LookupHistoryTest : public QObject
{
    Q_OBJECT

    std::optional<ftq::WebAccess> m_web; // as the program holds it, for the whole run
    QTemporaryDir m_dir;
    std::unique_ptr<StandInService> m_service;
    std::unique_ptr<FlowFixture> m_flow;
    std::unique_ptr<ftq::HistoryStore> m_store;
    int m_stores = 0;

    QString nextPath()
    {
        return m_dir.filePath(QStringLiteral("%1/ftquery/history.sqlite3").arg(++m_stores));
    }

    // The program's windows anew, keeping to the history at `path`.
    void useHistory(const QString &path)
    {
        m_flow.reset(); // the windows go before the store they show
        m_store = std::make_unique<ftq::HistoryStore>(path);
        m_flow = std::make_unique<FlowFixture>(*m_service);
        ftq::wireHistory(m_flow->mainWindow(), *m_store);
    }

    ftq::MainWindow &query(const QString &key)
    {
        ftq::MainWindow &window = m_flow->mainWindow();
        window.form().编辑框1->setText(key);
        ftq::onQueryClicked(window, m_service->endpoint("/AppleSearch.php"));
        return window;
    }

    ftq::HistoryWindow *pressCtrlH()
    {
        ftq::MainWindow &window = m_flow->mainWindow();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return nullptr;
        QTest::keyClick(&window, Qt::Key_H, Qt::ControlModifier);
        const QList<ftq::HistoryWindow *> windows = historyWindows();
        return windows.size() == 1 ? windows.front() : nullptr;
    }

    static QList<ftq::HistoryWindow *> historyWindows()
    {
        QList<ftq::HistoryWindow *> windows;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *history = qobject_cast<ftq::HistoryWindow *>(widget))
                windows << history;
        return windows;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_web.emplace();
        ftq::initAppState();
        ftq::testing::obeyFilePermissions();
    }
    void cleanupTestCase() { m_web.reset(); }

    void init()
    {
        m_service = std::make_unique<StandInService>();
        ftq::setResultPattern(pattern);
        useHistory(nextPath());
        QVERIFY(m_store->isWritable());
    }

    void cleanup()
    {
        m_flow.reset(); // the windows go before the store they show
        ftq::setLookupRecorder({});
        m_store.reset();
        m_service.reset();
    }

    // A record is kept before the user is told of it, whether its report could be read or not;
    // one that could not keeps the reply the user is asked to pass on to the support.
    void record_keptAtOnceWithItsValues_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("read");
        QTest::newRow("report read") << QString::fromStdString(pattern) << true;
        QTest::newRow("pattern does not match") << QStringLiteral("\"imei\":\"([^\"]*)\"") << false;
        QTest::newRow("no pattern") << QString() << false;
    }

    void record_keptAtOnceWithItsValues()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, read);
        ftq::setResultPattern(pattern.toStdString());
        m_service->replyToAll({unicodeEscaped(record)});
        std::optional<std::size_t> keptAtNotice;
        m_flow->onNotice = [&](const ftq::NoticeRequest &) {
            keptAtNotice = m_store->entries().size();
            return 1;
        };
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);

        query(QStringLiteral(u"K1 　"));

        QCOMPARE(keptAtNotice, std::optional<std::size_t>(1));
        const std::vector<ftq::LookupEntry> entries = m_store->entries();
        QCOMPARE(entries.size(), std::size_t(1));
        const std::optional<ftq::LookupEntry> kept = m_store->entry(entries[0].id);
        QVERIFY(kept);
        QCOMPARE(kept->key, QStringLiteral("K1")); // as posted
        QCOMPARE(kept->reportRead, read);
        QCOMPARE(kept->reply, gbkBytes(record));
        QVERIFY(kept->time >= before && kept->time <= QDateTime::currentDateTimeUtc());
        const QStringList values{kept->model,       kept->serial,         kept->firstActivation,
                                 kept->lastRestore, kept->faceTimeNumber, kept->lookupsLeft};
        if (read)
            QCOMPARE(
                values,
                (QStringList{QStringLiteral(u"iPhone 14 深空黑"), QStringLiteral(u"F2LXK0ABHG7F"),
                             QStringLiteral(u"2023-05-01 10:22:31"),
                             QStringLiteral(u"2024-01-15 08:00:00"),
                             QStringLiteral(u"+86 138 0013 8000"), QStringLiteral(u"97")}));
        else
            QCOMPARE(values, QStringList(6));
    }

    void noRecord_keepsNothing_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("unbound key and record") << QStringLiteral(u"key未绑定") + record;
        QTest::newRow("please wait") << QStringLiteral(u"请稍候再进行查询");
        QTest::newRow("invalid key") << QStringLiteral(u"请输入有效的key");
        QTest::newRow("no marker") << QStringLiteral(u"系统维护");
        QTest::newRow("record marker in another case") << QStringLiteral("firstactivatetime");
    }

    void noRecord_keepsNothing()
    {
        QFETCH(QString, reply);
        m_service->replyToAll({unicodeEscaped(reply)});

        query(QStringLiteral("K1"));

        QCOMPARE(m_service->bodies().size(), std::size_t(1));
        QVERIFY(m_store->entries().empty());
    }

    // The look-up was paid for even when the window went while its reply was on the way.
    void windowClosedWhileWaiting_recordStillKept()
    {
        m_service->replyToAll({unicodeEscaped(record), 400ms});
        QTimer::singleShot(100ms, qApp, [] { delete FlowFixture::openMainWindow(); });

        query(QStringLiteral("K1"));

        QVERIFY(!FlowFixture::openMainWindow());
        QVERIFY(m_flow->notices.empty());
        QTRY_COMPARE(m_store->entries().size(), std::size_t(1));
    }

    // The button and Ctrl+H, pressed anywhere in the window, open the one history window.
    void buttonAndShortcut_openOneHistoryWindow()
    {
        ftq::MainWindow &window = m_flow->mainWindow();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        window.form().按钮5->click();
        QCOMPARE(historyWindows().size(), 1);
        QWidget *history = historyWindows().front();
        QVERIFY(history->isVisible());
        QCOMPARE(ftq::programWindows().find(ftq::historyWindowId), history);

        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.form().编辑框1->setFocus();
        QTest::keyClick(window.form().编辑框1, Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(historyWindows(),
                 QList<ftq::HistoryWindow *>{static_cast<ftq::HistoryWindow *>(history)});
        QVERIFY(window.form().编辑框1->text().isEmpty()); // the key field took no keystroke

        history->close();
        QTRY_VERIFY(historyWindows().isEmpty());
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(historyWindows().size(), 1);
    }

    // What the report area shows is what the clipboard gets, by the menu and by the keyboard;
    // markup in a reply is shown and copied as the text it is.
    void report_copiedExactlyAsShown_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("report") << QString::fromStdString(pattern) << record
                                << QStringLiteral(
                                       u"           设备型号：  iPhone 14 深空黑\n\n       "
                                       u"序列号或IMEI：  F2LXK0ABHG7F\n\n       首次激活日期：  "
                                       u"2023-05-01 10:22:31\n\n   最后刷机激活日期：  2024-01-15 "
                                       u"08:00:00\n\n   FaceTime激活号码：  +86 138 0013 8000\n\n"
                                       u"   剩余可用查询次数：  97次 \n\n");
        const QString markup =
            QStringLiteral(u"<html><b>FirstActivateTime</b> &amp; <i>维护</i><br>\r\nend</html>");
        QTest::newRow("unreadable reply with markup")
            << QStringLiteral("\"imei\":\"([^\"]*)\"") << markup
            << QString(markup).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }

    void report_copiedExactlyAsShown()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        ftq::setResultPattern(pattern.toStdString());
        m_service->replyToAll({unicodeEscaped(reply)});
        ftq::MainWindow &window = query(QStringLiteral("K1"));
        QLabel *report = window.form().透明标签1;
        QVERIFY(report->isVisible());
        QCOMPARE(report->text(), shown);
        QClipboard *clipboard = QGuiApplication::clipboard();

        // The context menu's entry copies the whole report, whatever is selected.
        QCOMPARE(report->contextMenuPolicy(), Qt::ActionsContextMenu);
        const QList<QAction *> entries = report->actions();
        QCOMPARE(entries.size(), 3); // 复制报告, a separator, the window's 皮肤 menu
        QCOMPARE(entries[0]->text(), QStringLiteral(u"复制报告"));
        QCOMPARE(entries[2]->text(), QStringLiteral(u"皮肤"));
        report->setSelection(0, 4);
        clipboard->clear();
        entries[0]->trigger();
        QCOMPARE(clipboard->text(), shown);

        // Keyboard: Tab reaches the report, Ctrl+A selects it, Ctrl+C copies the selection.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.form().按钮5->setFocus();
        QTest::keyClick(window.form().按钮5, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), report);
        QTest::keySequence(report, QKeySequence::SelectAll);
        clipboard->clear();
        QTest::keySequence(report, QKeySequence::Copy);
        QCOMPARE(clipboard->text(), shown);

        // Mouse: a drag from the first character to below the last selects it all.
        report->setSelection(0, 0);
        const QPoint end(report->width() - 1, report->height() - 1);
        QTest::mousePress(report, Qt::LeftButton, {}, QPoint(1, 1));
        QTest::mouseMove(report, end);
        QTest::mouseRelease(report, Qt::LeftButton, {}, end);
        QVERIFY(report->hasSelectedText());
        clipboard->clear();
        QTest::keySequence(report, QKeySequence::Copy);
        QCOMPARE(clipboard->text(), shown);
    }

    // With the history window open a look-up is one more row in it by the time the user is
    // told; the selection and the report shown stay.
    void lookupWithTheHistoryOpen_addsOneRowAndKeepsTheSelection()
    {
        for (int n = 1; n <= 20; ++n)
            m_store->add(ftq::testing::seriesEntry(n));
        ftq::HistoryWindow *history = pressCtrlH();
        QVERIFY(history);
        QTableView *list = history->form().超级列表框1;
        list->selectionModel()->setCurrentIndex(list->model()->index(2, 0),
                                                QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
        const QString selected = list->model()->index(2, 2).data().toString();
        const QString report = history->form().编辑框2->toPlainText();
        QSignalSpy inserted(list->model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(list->model(), &QAbstractItemModel::modelReset);
        std::optional<int> rowsAtNotice;
        m_flow->onNotice = [&](const ftq::NoticeRequest &) {
            rowsAtNotice = list->model()->rowCount();
            return 1;
        };
        m_service->replyToAll({unicodeEscaped(record)});

        query(QStringLiteral("K1"));

        QCOMPARE(m_flow->noticeTexts(), std::vector<std::string>{gbk("查询成功！")});
        QCOMPARE(rowsAtNotice, std::optional<int>(21));
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(list->model()->index(0, 2).data().toString(), QStringLiteral("F2LXK0ABHG7F"));
        const QModelIndexList rows = list->selectionModel()->selectedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.front().row(), 3);
        QCOMPARE(list->model()->index(3, 2).data().toString(), selected);
        QCOMPARE(history->form().编辑框2->toPlainText(), report);
    }

    // Right after start the main window stays on top from the update check; Ctrl+H brings the
    // history up active, and the main window is not on top of it.
    void ctrlHRightAfterStart_bringsTheHistoryUpActiveAboveTheMainWindow()
    {
        ftq::MainWindow &window = m_flow->mainWindow();
        ftq::setAlwaysOnTop(window, true);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const ShowWatch watch(window);

        ftq::HistoryWindow *history = pressCtrlH();

        QVERIFY(history);
        QCOMPARE(watch.mainOnTopAtShow, std::optional<bool>(false));
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!history->windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
        QTRY_COMPARE(QApplication::activeWindow(), history);
        // Again with the history open behind the main window: brought forward, not made anew.
        window.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        QCOMPARE(pressCtrlH(), history);
        QTRY_COMPARE(QApplication::activeWindow(), history);
    }

    // A history that cannot keep the entry: the report stays shown, the user is told once why,
    // the entries kept before stay as they were, and the way out works: a read-only history
    // still lists them; a damaged, newer or linked file is set aside from the history window,
    // and the next look-up is kept.
    void historyThatCannotKeep_reportStaysUserToldAndTheWayOutWorks_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only file") << QStringLiteral("read-only file") << u"没有写入权限"_qs;
        QTest::newRow("unwritable folder")
            << QStringLiteral("unwritable folder") << u"没有写入权限"_qs;
        QTest::newRow("corrupt file") << QStringLiteral("corrupt file") << u"记录文件已损坏"_qs;
        QTest::newRow("newer schema")
            << QStringLiteral("newer schema") << u"记录文件来自更高版本的程序"_qs;
        QTest::newRow("file is a link")
            << QStringLiteral("file is a link") << u"记录文件或文件夹是符号链接"_qs;
        QTest::newRow("folder is a link")
            << QStringLiteral("folder is a link") << u"记录文件或文件夹是符号链接"_qs;
    }

    void historyThatCannotKeep_reportStaysUserToldAndTheWayOutWorks()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        const QString path = nextPath();
        const QString folder = QFileInfo(path).absolutePath();
        const QString elsewhere = QFileInfo(folder).absolutePath() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(elsewhere));
        const bool readOnly = fault == QStringLiteral("read-only file") ||
                              fault == QStringLiteral("unwritable folder");
        // What must stay as it is: the history itself, or what a link points at.
        QString kept = path;
        if (readOnly) {
            ftq::HistoryStore earlier(path);
            for (int n = 1; n <= 3; ++n)
                earlier.add(ftq::testing::seriesEntry(n));
        } else if (fault == QStringLiteral("corrupt file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("SQLite format 3\0", 16) + QByteArray(8176, '\x5A'));
        } else if (fault == QStringLiteral("newer schema")) {
            QCOMPARE(ftq::testing::onFile(path, {"CREATE TABLE lookups (id INTEGER PRIMARY KEY)",
                                                 "PRAGMA user_version = 9"}),
                     "");
        } else {
            kept = elsewhere + QStringLiteral("/accounts.db");
            QCOMPARE(ftq::testing::onFile(kept, {"CREATE TABLE accounts (name TEXT)"}), "");
            if (fault == QStringLiteral("file is a link")) {
                QVERIFY(QFile::link(kept, path));
            } else {
                QVERIFY(QDir(folder).removeRecursively());
                QVERIFY(QFile::link(elsewhere, folder));
            }
        }
        if (fault == QStringLiteral("read-only file"))
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        if (fault == QStringLiteral("unwritable folder"))
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        const QByteArray before = ftq::testing::fileBytes(kept);
        useHistory(path);
        m_service->replyToAll({unicodeEscaped(record)});

        ftq::MainWindow &window = query(QStringLiteral("K1"));

        QVERIFY(window.form().透明标签1->isVisible());
        QVERIFY(window.form().透明标签1->text().contains(QStringLiteral("F2LXK0ABHG7F")));
        QCOMPARE(m_flow->noticeTexts(),
                 std::vector<std::string>{gbk(notKept(reason).toStdString())});
        QCOMPARE(ftq::testing::fileBytes(kept), before);
        QCOMPARE(QDir(elsewhere).entryList(QDir::Files).size(), kept == path ? 0 : 1);

        ftq::HistoryWindow *history = pressCtrlH();
        QVERIFY(history);
        QVERIFY(history->form().标签3->isVisible());
        QVERIFY(history->form().标签3->text().contains(reason));
        if (readOnly) {
            QCOMPARE(history->form().超级列表框1->model()->rowCount(), 3);
            QVERIFY(history->form().按钮6->isHidden());
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            return;
        }
        QVERIFY(history->form().按钮6->isVisible());
        m_flow->notices.clear();
        history->form().按钮6->click();
        QCOMPARE(m_flow->notices.size(), std::size_t(1));
        QVERIFY(history->form().标签3->isHidden());
        if (kept == path) {
            const QStringList aside =
                QDir(folder).entryList({QStringLiteral("history.old-*.sqlite3")}, QDir::Files);
            QCOMPARE(aside.size(), 1);
            kept = QDir(folder).filePath(aside.front());
        }
        QCOMPARE(ftq::testing::fileBytes(kept), before);
        m_flow->notices.clear();
        query(QStringLiteral("K2"));
        QCOMPARE(m_flow->noticeTexts(), std::vector<std::string>{gbk("查询成功！")});
        QCOMPARE(history->form().超级列表框1->model()->rowCount(), 1);
        QCOMPARE(m_store->entries().front().key, QStringLiteral("K2"));
        QCOMPARE(ftq::testing::fileBytes(kept), before);
    }

    // A disk with no room left (a file size limit in a process of its own): the report stays
    // shown, the user is told, the entries kept before stay whole, and with room again the next
    // look-up is kept.
    void fullDisk_reportStaysUserToldAndTheNextIsKeptWithRoomAgain()
    {
        const QString path = nextPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        std::vector<ftq::LookupEntry> earlier;
        {
            ftq::HistoryStore store(path);
            for (int n = 1; n <= 3; ++n) {
                earlier.push_back(ftq::testing::seriesEntry(n, 4096));
                earlier.back().id = store.add(earlier.back());
            }
        }

        const ChildRun run = runChild(path, QStringLiteral("full"));

        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.code, 0);
        QCOMPARE(run.lines,
                 (QStringList{QStringLiteral("notice ") + notKept(u"磁盘空间已满"_qs),
                              QStringLiteral("report 1"), QStringLiteral("notice ") + success,
                              QStringLiteral("report 1")}));
        QCOMPARE(ftq::testing::onFile(path, {"PRAGMA integrity_check"}), "ok");
        ftq::HistoryStore store(path);
        const std::vector<ftq::LookupEntry> entries = store.entries();
        QCOMPARE(entries.size(), std::size_t(4));
        QCOMPARE(entries.front().key, QStringLiteral("K1"));
        for (const ftq::LookupEntry &entry : earlier) {
            const std::optional<ftq::LookupEntry> stored = store.entry(entry.id);
            QVERIFY(stored && *stored == entry);
        }
    }

    // "查询成功！" is said once the entry is on the disk: a process killed the moment it shows
    // keeps it.
    void killedRightAfterTheSuccessNotice_keepsTheEntry()
    {
        const QString path = nextPath();
        for (int run = 1; run <= 3; ++run) {
            const ChildRun child = runChild(path, QStringLiteral("kill"));
            QCOMPARE(child.status, QProcess::CrashExit);
            QCOMPARE(child.lines, QStringList{QStringLiteral("notice ") + success});
            QCOMPARE(ftq::testing::onFile(path, {"PRAGMA integrity_check"}), "ok");
            QCOMPARE(ftq::testing::onFile(path, {"SELECT count(*) FROM lookups WHERE key = 'K1'"}),
                     std::to_string(run));
        }
    }
};

QTEST_MAIN(LookupHistoryTest)
#include "lookup_history_test.moc"
