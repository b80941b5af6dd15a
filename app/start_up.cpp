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

#include <QApplication>

#include <algorithm>
#include <iostream>

namespace ftq {

int startUp(int &argc, char **argv, const ProgramWiring &wire)
{
    // --help and --version need no display: they are answered before anything starts.
    if (const std::optional<int> answered =
            answerCommandLine({argv + std::min(argc, 1), argv + argc}, std::cout))
        return *answered;

    // Before any other thread runs, and ended last: no transfer outlives the program's end.
    const WebAccess webAccess;

    // Every other option is Qt's (-platform, -style, -reverse).
    QApplication app(argc, argv);
    applyAppIdentity();
    loadQtChinese();

    initAppState();
    ProgramEnd end(&releaseAppState);

    WindowLoader &windows = programWindows();
    windows.define(
        mainWindowId,
        [] { return new MainWindow(keyChoiceDirectory(QCoreApplication::applicationDirPath())); },
        [&](QWidget *window) {
            auto &mainWindow = static_cast<MainWindow &>(*window);
            if (wire)
                wire(windows, mainWindow);
            mainWindow.onMainWindowCreated();
        });
    windows.load(mainWindowId, LoadMode::FirstWindow);

    end.run();
    windows.destroyAll();
    return 0;
}

} // namespace ftq
