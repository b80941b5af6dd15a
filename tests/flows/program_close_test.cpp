// The program as main starts it, its flows aimed at the stand-in on a free loopback port, closed
// by hand at the moments where a flow waits. Each case runs in a process of its own (ctest names
// it), since the program makes its own application: the program must end every time, soon after
// its last window has gone (ctest's time limit catches one that runs on), with every worker ended
// before startUp returns.
#include "app/main_window.h"
#include "app/notice_box.h"
#include "app/open_address.h"
#include "app/start_up.h"
#include "app/window_loader.h"
#include "flows/bind_window.h"
#include "flows/history/history_store.h"
#include "flows/history_wiring.h"
#include "flows/program_wiring.h"
#include "flows/update_window.h"
#include "tools/standin/lookup.h"
#include "tools/standin/service.h"
#include "ui_bind_window.h"
#include "ui_main_window.h"
#include "web/worker.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>

using namespace std::chrono_literals;

namespace {

constexpr int yes = 6;
constexpr int ok = 1;

int failures = 0;

void check(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

QWidget *openWindow(const QString &id)
{
    return ftq::programWindows().find(id);
}

// Runs `action` once, `delay` after `id`'s window first shows.
void afterShown(const QString &id, std::chrono::milliseconds delay, std::function<void()> action)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, id, delay, action = std::move(action)] {
        QWidget *window = openWindow(id);
        if (!window || !window->isVisible())
            return;
        poll->deleteLater();
        QTimer::singleShot(delay, qApp, action);
    });
    poll->start();
}

// Runs `action` as `id`'s window is told to close.
void whenClosed(const QString &id, std::function<void()> action)
{
    class Watch : public QObject
    {
    public:
        Watch(QString id, std::function<void()> action)
            : QObject(qApp), m_id(std::move(id)), m_action(std::move(action))
        {
            qApp->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Close && watched == openWindow(m_id) && m_action)
                std::exchange(m_action, nullptr)();
            return false;
        }

    private:
        QString m_id;
        std::function<void()> m_action;
    };
    new Watch(id, std::move(action));
}

void closeWindow(const QString &id)
{
    if (QWidget *window = openWindow(id))
        window->close();
}

// Types `key` into the main window's key box and presses Enter there, as a user starts a look-up.
void lookUpWithEnter(const char *key)
{
    auto *main = static_cast<ftq::MainWindow *>(openWindow(ftq::mainWindowId));
    QLineEdit *keyBox = main->form().编辑框1;
    keyBox->setText(QString::fromLatin1(key));
    keyBox->setFocus();
    QTest::keyClick(keyBox, Qt::Key_Return);
}

struct Case
{
    ftq::standin::Scenario scenario;
    // Sets the closes up; runs as the main window is wired, before the start sequence.
    std::function<void()> script;
    std::size_t historyEntries = 0;
};

ftq::standin::Scenario scenario(const char *name)
{
    return *ftq::standin::findScenario(name);
}

std::map<std::string, Case> cases()
{
    std::map<std::string, Case> all;

    // The page is held back; the user closes the update window meanwhile. The worker fetching it
    // must be done before the program's state goes.
    ftq::standin::Scenario heldPage = scenario("slow");
    heldPage.pageDelaySeconds = 60;
    all["update-check"] = {
        heldPage,
        [] { afterShown(ftq::updateWindowId, 300ms, [] { closeWindow(ftq::updateWindowId); }); }};

    // The main window closed the moment the check shows it, while the start sequence still runs.
    all["main-window-as-it-shows"] = {scenario("current"), [] {
                                          whenClosed(ftq::updateWindowId, [] {
                                              QMetaObject::invokeMethod(
                                                  openWindow(ftq::mainWindowId), &QWidget::close,
                                                  Qt::QueuedConnection);
                                          });
                                      }};

    // Enter in the key box, then the main window closed while the reply is awaited.
    ftq::standin::Scenario slowReply = scenario("current");
    slowReply.replyDelayMs = 3000;
    all["enter-look-up"] = {slowReply, [] {
                                afterShown(ftq::mainWindowId, 100ms, [] {
                                    QTimer::singleShot(500ms, qApp,
                                                       [] { closeWindow(ftq::mainWindowId); });
                                    lookUpWithEnter("DEMO-RECORD");
                                });
                            }};

    // A look-up kept, then a second one closed while its reply is awaited: the first stays kept.
    ftq::standin::Scenario noInterval = slowReply;
    noInterval.lookupIntervalSeconds = 0;
    all["look-up-kept-then-closed"] = {
        noInterval,
        [] {
            afterShown(ftq::mainWindowId, 100ms, [] {
                lookUpWithEnter("DEMO-RECORD");
                QTimer::singleShot(500ms, qApp, [] { closeWindow(ftq::mainWindowId); });
                lookUpWithEnter("DEMO-RECORD");
            });
        },
        1};

    // An unbound key opens the binding window; the binding is sent, and while it is awaited the
    // main window closes and then the binding window, the last.
    ftq::standin::Scenario slowBinding = scenario("current");
    slowBinding.replyDelayMs = 2000;
    all["binding"] = {slowBinding, [] {
                          afterShown(ftq::mainWindowId, 100ms, [] {
                              // The look-up's own reply is held back too; the binding window
                              // shows once it is in.
                              lookUpWithEnter("DEMO-UNBOUND");
                          });
                          afterShown(ftq::bindWindowId, 100ms, [] {
                              auto *bind =
                                  static_cast<ftq::BindWindow *>(openWindow(ftq::bindWindowId));
                              bind->form().编辑框1->setText(QStringLiteral("DEMO-UNBOUND"));
                              bind->form().编辑框2->setText(QStringLiteral("F2LXK0CDHG7F"));
                              QTimer::singleShot(300ms, qApp, [] {
                                  closeWindow(ftq::mainWindowId);
                                  closeWindow(ftq::bindWindowId);
                              });
                              QTest::mouseClick(bind->form().按钮1, Qt::LeftButton);
                          });
                      }};
    return all;
}

std::size_t historyEntries(int argc, char **argv)
{
    QCoreApplication again(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kiv"));
    QCoreApplication::setApplicationName(QStringLiteral("ftquery"));
    ftq::HistoryStore store(ftq::defaultHistoryPath());
    return store.isOpen() ? store.entries().size() : 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::map<std::string, Case> all = cases();
    const auto found = argc > 1 ? all.find(argv[1]) : all.end();
    if (found == all.end()) {
        std::fprintf(stderr, "usage: %s CASE\n", argv[0]);
        return 2;
    }
    const Case &run = found->second;
    int qtArgc = 1;

    // The history and the key files stay inside the test's own folders.
    const QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");

    const ftq::standin::Running standin(run.scenario);
    bool lastWindowClosed = false;
    ftq::startUp(qtArgc, argv, [&](ftq::WindowLoader &windows, ftq::MainWindow &mainWindow) {
        ftq::setAddressOpener([](const std::string &) {});
        ftq::setNoticeAnswerer([](const ftq::NoticeRequest &request) {
            return request.style == ftq::noticeStyle::yesNo ? yes : ok;
        });
        ftq::UpdateCheckSettings check = ftq::programUpdateCheck(windows);
        check.connectionTestAddress = standin.url(ftq::standin::homePath);
        check.pageAddress = standin.url(ftq::standin::updatePath);
        // The program's own endpoints, reply limits and all, at the stand-in's address.
        ftq::LookupEndpoints lookup;
        lookup.query.url = standin.url(ftq::standin::lookupPath);
        lookup.binding.url = standin.url(ftq::standin::bindingPath);
        ftq::wireFlowsWith(windows, mainWindow, check, lookup);
        ftq::wireHistory(mainWindow, ftq::programHistory());
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed,
                         [&lastWindowClosed] { lastWindowClosed = true; });
        run.script();
    });

    // The end waited for the workers: none runs once startUp has returned.
    check(ftq::waitForThreads(0ms), "a worker still ran after the program's end");
    check(lastWindowClosed, "the program ended, but not as its last window closed");
    check(historyEntries(qtArgc, argv) == run.historyEntries, "history entries");
    return failures == 0 ? 0 : 1;
}
