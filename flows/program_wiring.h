#pragma once

// The one place where the flows join the program's shell.
namespace ftq {

class MainWindow;
class WindowLoader;
struct UpdateCheckSettings;

// Defines the update window in `windows` for the main window's creation handler to load, its
// check aimed at the program's own addresses, and keeps the look-ups in the program's history.
void wireFlows(WindowLoader &windows, MainWindow &mainWindow);

// The same with the update check aimed elsewhere, as tests and benchmarks need.
void wireFlowsWith(WindowLoader &windows, MainWindow &mainWindow,
                   const UpdateCheckSettings &updateCheck);

} // namespace ftq
