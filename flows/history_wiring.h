#pragma once

// Joins the look-up history to the look-up and to the main window.
namespace ftq {

class HistoryStore;
class MainWindow;

// Keeps every look-up whose reply carried an activation record in `store`, and opens the history
// window on it from the main window's history button and Ctrl+H.
void wireHistory(MainWindow &mainWindow, HistoryStore &store);

// The program's history in the user's data folder. Opened on first use, once the application
// exists (the SQL driver is a plugin); closed as the application ends, after every window.
HistoryStore &programHistory();

} // namespace ftq
