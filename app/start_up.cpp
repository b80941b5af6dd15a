#include "app/start_up.h"

#include "app/app_identity.h"
#include "app/app_state.h"
#include "app/command_line.h"
#include "app/key_choice.h"
#include "app/main_window.h"
#include "app/program_end.h"
#include "app/qt_chinese.h"
#include "app/window_loader.h"
#include "web/web_access.h"
#include "web/worker.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <iostream>

namespace ftq {
namespace {

// How long the end waits for workers still on their way out (the update check, say, whose window
// has gone); their transfers are cancelled by then, so they end almost at once.
constexpr std::chrono::seconds workersEndLimit{2};

} // namespace

int startUp(int &argc, char **argv, const ProgramWiring &wire)
{
    // --help and --version need no display: they are answered before anything starts.
    if (const std::optional<int> answered =
            answerCommandLine({argv + std::min(argc, 1), argv + argc}, std::cout))
        return *answered;

    // Before any other thread runs, and ended last: no transfer outlives the program's end.
    WebAccess webAccess;

    // Every other option is Qt's (-platform, -style, -reverse).
    QApplication app(argc, argv);
    applyAppIdentity();
    loadQtChinese();

    initAppState();
    WindowLoader &windows = programWindows();
    // Windows go first, so their destruction handlers run and nothing waits on them any more;
    // then the workers, and only then the state they share.
    ProgramEnd end([&] {
        windows.destroyAll();
        webAccess.end();
        waitForThreads(workersEndLimit);
        releaseAppState();
    });

    windows.define(
        mainWindowId,
        [] { return new MainWindow(keyChoiceDirectory(QCoreApplication::applicationDirPath())); },
        [&](QWidget *window) {
            auto &mainWindow = static_cast<MainWindow &>(*window);
            if (wire)
                wire(windows, mainWindow);
            mainWindow.onMainWindowCreated();
        });
    // The start sequence runs inside the event loop, where closing the last window ends the
    // program at any moment, also while the update check still runs or has just shown the main
    // window.
    QTimer::singleShot(0, &app, [&windows] { windows.load(mainWindowId, LoadMode::FirstWindow); });

    end.run();
    return 0;
}

} // namespace ftq
