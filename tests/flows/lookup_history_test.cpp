// Every paid look-up lands in the history at once, the main window opens the history, and the
// report it shows can be selected and copied exactly as shown.
#include "tests/flows/flow_fixture.h"

#include "app/app_state.h"
#include "flows/history/history_store.h"
#include "flows/history/history_window.h"
#include "flows/history_wiring.h"
#include "flows/query_runner.h"
#include "web/web_access.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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

    ftq::MainWindow &query(const QString &key)
    {
        ftq::MainWindow &window = m_flow->mainWindow();
        window.form().编辑框1->setText(key);
        ftq::onQueryClicked(window, m_service->endpoint("/AppleSearch.php"));
        return window;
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
    }
    void cleanupTestCase() { m_web.reset(); }

    void init()
    {
        m_service = std::make_unique<StandInService>();
        m_flow = std::make_unique<FlowFixture>(*m_service);
        m_store = std::make_unique<ftq::HistoryStore>(
            m_dir.filePath(QStringLiteral("%1.sqlite3").arg(++m_stores)));
        QVERIFY(m_store->isOpen());
        ftq::setResultPattern(pattern);
        ftq::wireHistory(m_flow->mainWindow(), *m_store);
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
        QCOMPARE(m_store->entries().size(), std::size_t(1));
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
};

QTEST_MAIN(LookupHistoryTest)
#include "lookup_history_test.moc"
