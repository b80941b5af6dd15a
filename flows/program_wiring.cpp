#include "flows/program_wiring.h"

#include "app/main_window.h"
#include "app/window_loader.h"
#include "flows/history_wiring.h"
#include "flows/update_window.h"

namespace ftq {

void wireFlows(WindowLoader &windows, MainWindow &mainWindow)
{
    wireFlowsWith(windows, mainWindow, programUpdateCheck(windows));
    wireHistory(mainWindow, programHistory());
}

void wireFlowsWith(WindowLoader &windows, MainWindow &, const UpdateCheckSettings &updateCheck)
{
    windows.define(
        updateWindowId, [updateCheck] { return new UpdateWindow(updateCheck); },
        [](QWidget *window) { static_cast<UpdateWindow *>(window)->onUpdateWindowCreated(); });
}

} // namespace ftq
