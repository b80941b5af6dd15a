#pragma once

#include "flows/reply_limits.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace Ui {
class UpdateWindow;
}

// The update window: a log of the check's steps while the check runs on a worker thread of its
// own and decides whether the main window is shown, the user is sent to a newer version, or the
// program ends.
namespace ftq {

class WindowLoader;
class WindowLink;

// Where the check looks, how long it waits and how long the answers may be.
struct UpdateCheckSettings
{
    std::string connectionTestAddress;
    std::string pageAddress;
    int connectionLimitSeconds = 20;     // a home page answers quickly or not at all
    std::optional<int> pageLimitSeconds; // left out: the web request's own 60 seconds
    std::size_t connectionReplyLimit = replyLimits::connectionTest; // bytes
    std::size_t pageReplyLimit = replyLimits::updatePage;           // bytes
    std::string supportContact;
    WindowLoader *windows = nullptr; // holds the main window that the check reveals
};

// The program's settings: the build-time addresses and contact, the main window in `windows`.
UpdateCheckSettings programUpdateCheck(WindowLoader &windows);

class UpdateWindow : public QWidget
{
    Q_OBJECT
    Q_CLASSINFO("accessibleRole", "dialog")

public:
    explicit UpdateWindow(UpdateCheckSettings settings, QWidget *parent = nullptr);
    ~UpdateWindow() override;

    Ui::UpdateWindow &form() { return *m_ui; }

    // Creation: sets the running version, writes the first log line and starts the check on a
    // worker thread, then returns at once.
    void onUpdateWindowCreated();

    // The log as the program holds it (code page 936, lines joined by "\r\n\r\n").
    const std::string &logText() const { return m_log; }

    // The check's steps, on the GUI thread. Revealing shows the main window (active and on top
    // when asked) and closes this window.
    void appendLine(const std::string &line);
    void revealMainWindow(bool activeOnTop);

private Q_SLOTS:
    // Runs the step the check's worker has handed over, if it still waits.
    void runCheckStep();

private:
    void closeByCheck();
    void onClockTick();

    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

    std::unique_ptr<Ui::UpdateWindow> m_ui;
    QTimer *m_clock; // 时钟1
    UpdateCheckSettings m_settings;
    std::shared_ptr<WindowLink> m_link;
    std::string m_log;
    bool m_closedByCheck = false;
};

} // namespace ftq
