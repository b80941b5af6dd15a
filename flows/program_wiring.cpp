#include "flows/program_wiring.h"

#include "app/main_window.h"
#include "app/window_loader.h"
#include "flows/bind_window.h"
#include "flows/history_wiring.h"
#include "flows/query_runner.h"
#include "flows/update_window.h"
#include "ui_main_window.h"

#include <QPushButton>

namespace ftq {

void wireFlows(WindowLoader &windows, MainWindow &mainWindow)
{
    wireFlowsWith(windows, mainWindow, programUpdateCheck(windows));
    wireHistory(mainWindow, programHistory());
}

void wireFlowsWith(WindowLoader &windows, MainWindow &mainWindow,
                   const UpdateCheckSettings &updateCheck, const LookupEndpoints &lookup)
{
    windows.define(
        updateWindowId, [updateCheck] { return new UpdateWindow(updateCheck); },
        [](QWidget *window) { static_cast<UpdateWindow *>(window)->onUpdateWindowCreated(); });
    defineBindWindow(lookup.binding);

    Ui::MainWindow &form = mainWindow.form();
    QObject::connect(form.按钮1, &QPushButton::clicked, &mainWindow,
                     [&mainWindow, query = lookup.query] { onQueryClicked(mainWindow, query); });
    QObject::connect(form.按钮2, &QPushButton::clicked, &mainWindow,
                     [&mainWindow] { onBindClicked(mainWindow); });
}

} // namespace ftq
