#pragma once

namespace ftq {

// The program: prepares the state, loads the main window as the first window, serves the
// event loop until the program ends and releases the state once. Returns 0. `argc` and `argv`
// are main's, for Qt's own options.
int startUp(int &argc, char **argv);

} // namespace ftq
