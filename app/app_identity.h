#pragma once

namespace ftq {

// Names the program as desktops look it up: window managers and Wayland compositors match its
// windows to the menu entry by the desktop-file name, the windows carry the entry's icon, and
// the user's configuration folder is named after the organisation and the program. Needs the
// application object.
void applyAppIdentity();

} // namespace ftq
