#pragma once

#include <functional>

namespace ftq {

class MainWindow;
class WindowLoader;

// What the program adds to the shell: defines the flows' windows in `windows` and connects the
// main window's flow buttons. Runs once the main window exists, before its creation handler.
using ProgramWiring = std::function<void(WindowLoader &windows, MainWindow &mainWindow)>;

// The program: prepares the state, loads the main window as the first window, serves the
// event loop until the program ends and releases the state once. Returns 0. `argc` and `argv`
// are main's, for Qt's own options.
int startUp(int &argc, char **argv, const ProgramWiring &wire = {});

} // namespace ftq
