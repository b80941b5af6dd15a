#include "flows/update_window.h"

#include "app/accessibility.h"
#include "app/app_state.h"
#include "app/build_constants.h"
#include "app/form_window.h"
#include "app/main_window.h"
#include "app/notice_box.h"
#include "app/open_address.h"
#include "app/program_end.h"
#include "app/widget_text.h"
#include "app/window_in_use.h"
#include "app/window_loader.h"
#include "flows/connection_test.h"
#include "flows/service_addresses.h"
#include "flows/update_check.h"
#include "flows/update_texts.h"
#include "ui_update_window.h"
#include "web/web_request.h"
#include "web/worker.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>

#include <condition_variable>
#include <mutex>
#include <utility>

namespace ftq {

// The worker's way to the update window: a step runs on the GUI thread while the window lives,
// and the worker waits for it. The step crosses under the link's own lock, and the worker only
// wakes the GUI thread's dispatcher, which allocates nothing; the window then looks for the step
// itself. A queued call would hand an event object from the worker to the GUI thread through
// Qt's own (uninstrumented) locks, which ThreadSanitizer reports as a race. A step the window
// can no longer run still wakes the worker.
class WindowLink
{
public:
    // GUI thread.
    explicit WindowLink(UpdateWindow *window)
        : m_window(window), m_dispatcher(QAbstractEventDispatcher::instance())
    {}

    // GUI thread, as the window closes or goes: a step not begun yet is dropped.
    void forget()
    {
        std::scoped_lock lock(m_mutex);
        m_window = nullptr;
        if (m_step) {
            m_step = nullptr;
            m_state = State::dropped;
            m_changed.notify_all();
        }
    }

    // Worker: false when the window was gone before the step could run.
    bool run(std::function<void(UpdateWindow &)> step)
    {
        std::unique_lock lock(m_mutex);
        if (!m_window)
            return false;
        m_step = std::move(step);
        m_state = State::waiting;
        m_stepNew = true;
        m_dispatcher->wakeUp();
        m_changed.wait(lock, [this] { return m_state != State::waiting; });
        return m_state == State::ran;
    }

    // GUI thread, each time its loop wakes: true once for each step handed over.
    bool takeNewStep()
    {
        std::scoped_lock lock(m_mutex);
        return std::exchange(m_stepNew, false);
    }

    // GUI thread, for the window's runCheckStep.
    void runWaitingStep(UpdateWindow &window)
    {
        std::function<void(UpdateWindow &)> step;
        {
            std::scoped_lock lock(m_mutex);
            step = std::exchange(m_step, nullptr);
        }
        if (!step)
            return;
        {
            // A step may show a box; the window closed meanwhile stays until it returns.
            const WindowInUse inUse(window);
            step(window);
        }
        std::scoped_lock lock(m_mutex);
        m_state = State::ran;
        m_changed.notify_all();
    }

private:
    enum class State { idle, waiting, ran, dropped };

    std::mutex m_mutex;
    std::condition_variable m_changed;
    UpdateWindow *m_window;
    QAbstractEventDispatcher *const m_dispatcher; // the GUI thread's; outlives every window
    std::function<void(UpdateWindow &)> m_step; // handed over, not begun yet
    bool m_stepNew = false;                     // and the window not told of it yet
    State m_state = State::idle;
};

namespace {

// The designer's outer size; its client area, 274 x 114, holds the log.
constexpr QSize outerSize{280, 142};
constexpr QSize designedClientSize{274, 114};

// Labels and edit boxes break lines on "\n"; the program's texts carry "\r\n".
QString shownText(const std::string &gbkText)
{
    return toUiText(gbkText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

UpdateCheckSettings programUpdateCheck(WindowLoader &windows)
{
    UpdateCheckSettings settings;
    settings.connectionTestAddress = connectionTestAddress;
    settings.pageAddress = updatePageAddress;
    settings.supportContact = supportContact;
    settings.windows = &windows;
    return settings;
}

UpdateWindow::UpdateWindow(UpdateCheckSettings settings, QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::UpdateWindow>()), m_clock(new QTimer(this)),
      m_settings(std::move(settings)), m_link(std::make_shared<WindowLink>(this))
{
    installAccessibility();
    m_ui->setupUi(this);
    move(50, 50);
    setFixedSize(designedClientSize);
    m_clock->setObjectName(QStringLiteral("时钟1"));
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &UpdateWindow::onClockTick);
    m_clock->start();
    // The step runs from the window's own queue, not inside the dispatcher's signal: a step may
    // show a box and run a loop of its own.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this, [this] {
        if (m_link->takeNewStep())
            QMetaObject::invokeMethod(this, &UpdateWindow::runCheckStep, Qt::QueuedConnection);
    });
}

UpdateWindow::~UpdateWindow()
{
    m_link->forget();
}

// Added at the end rather than the whole log written anew: a screen reader then reads only the
// new line, and the caret is not sent back to the start in between the clock's ticks.
void UpdateWindow::appendLine(const std::string &line)
{
    m_log += line;
    QTextCursor end(m_ui->编辑框1->document());
    end.movePosition(QTextCursor::End);
    end.insertText(shownText(line));
}

void UpdateWindow::revealMainWindow(bool activeOnTop)
{
    QWidget *mainWindow = m_settings.windows ? m_settings.windows->find(mainWindowId) : nullptr;
    if (mainWindow) {
        if (activeOnTop)
            mainWindow->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        mainWindow->show();
    }
    closeByCheck();
    // Activated once the modal window is gone, which would otherwise keep the focus.
    if (mainWindow && activeOnTop) {
        if (mainWindow->isMinimized())
            mainWindow->showNormal();
        mainWindow->raise();
        mainWindow->activateWindow();
    }
}

void UpdateWindow::closeByCheck()
{
    m_closedByCheck = true;
    close();
}

// Keeps the newest line in view.
void UpdateWindow::onClockTick()
{
    QTextCursor cursor = m_ui->编辑框1->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_ui->编辑框1->setTextCursor(cursor);
}

// Closed by hand, the check has nothing left to show the main window: the program ends rather
// than run on with no window at all. Either way the check's later steps find the window gone.
void UpdateWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    m_link->forget();
    if (!m_closedByCheck)
        endProgram(0);
}

void UpdateWindow::runCheckStep()
{
    m_link->runWaitingStep(*this);
}

void UpdateWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitOuterSize(*this, outerSize);
}

namespace {

// Carries out a plan's ending; false when the update window went away meanwhile.
class CheckSteps
{
public:
    CheckSteps(const std::shared_ptr<WindowLink> &link, const UpdateCheckSettings &settings)
        : m_link(*link), m_settings(settings)
    {}

    bool log(const std::vector<std::string> &lines)
    {
        return m_link.run([&](UpdateWindow &window) {
            for (const std::string &line : lines)
                window.appendLine(line);
        });
    }

    bool notices(const std::vector<std::string> &messages)
    {
        for (const std::string &message : messages) {
            if (!m_link.run([&](UpdateWindow &) { NoticeBox(message); }))
                return false;
        }
        return true;
    }

    // The answer's code (Yes 5), or nothing when the window is gone.
    std::optional<int> ask(const std::string &question)
    {
        int answer = -1;
        if (!m_link.run([&](UpdateWindow &) { answer = NoticeBox(question, noticeStyle::yesNo); }))
            return std::nullopt;
        return answer;
    }

    // Only a web address goes to the browser; anything else gets a notice instead.
    bool openDownload(const std::string &address)
    {
        return m_link.run([&](UpdateWindow &) {
            if (isOpenableDownload(address))
                openAddress(address);
            else
                NoticeBox(unopenableDownloadNotice(m_settings.supportContact));
        });
    }

    void endProgram()
    {
        m_link.run([](UpdateWindow &) { ftq::endProgram(0); });
    }

    void reveal(bool activeOnTop)
    {
        m_link.run([=](UpdateWindow &window) { window.revealMainWindow(activeOnTop); });
    }

private:
    WindowLink &m_link;
    const UpdateCheckSettings &m_settings;
};

void carryOut(CheckSteps &steps, const UpdatePlan &plan)
{
    if (!steps.log(plan.logLines))
        return;
    switch (plan.end) {
    case UpdateEnd::Fail:
        if (steps.notices(plan.notices))
            steps.endProgram();
        return;
    case UpdateEnd::Reveal:
        steps.reveal(true);
        return;
    case UpdateEnd::Force:
        if (steps.notices(plan.notices) && steps.openDownload(plan.downloadAddress))
            steps.endProgram();
        return;
    case UpdateEnd::Offer: {
        const std::optional<int> answer = steps.ask(plan.question);
        if (!answer)
            return;
        if (*answer != 5) {
            steps.reveal(false);
            return;
        }
        if (steps.notices(plan.notices) && steps.openDownload(plan.downloadAddress))
            steps.endProgram();
        return;
    }
    }
}

// The body of the check's worker thread. Every step that touches a window runs on the GUI thread
// through `link`, and the check stops once the update window is gone.
void checkForUpdate(const std::shared_ptr<WindowLink> &link, const UpdateCheckSettings &settings)
{
    CheckSteps steps(link, settings);
    if (!testConnection(settings.connectionTestAddress, settings.connectionLimitSeconds,
                        settings.connectionReplyLimit)) {
        carryOut(steps, planWithoutConnection());
        return;
    }
    if (!steps.log(connectedLogLines()))
        return;

    std::string address = settings.pageAddress;
    WebRequestOptions options;
    options.timeoutSeconds = settings.pageLimitSeconds;
    options.replyLimit = settings.pageReplyLimit;
    const UpdatePage page = readUpdatePage(webRequest(address, options));
    setResultPattern(page.resultPattern);
    carryOut(steps, planUpdate(page, currentVersion(), settings.supportContact));
}

} // namespace

void UpdateWindow::onUpdateWindowCreated()
{
    setCurrentVersion(updateText::runningVersion);
    m_log = firstLogLine();
    m_ui->编辑框1->setPlainText(shownText(m_log));
    startThread([link = m_link, settings = m_settings] { checkForUpdate(link, settings); });
}

} // namespace ftq
