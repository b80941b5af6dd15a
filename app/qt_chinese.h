#pragma once

namespace ftq {

// The program speaks Chinese whatever the desktop's language, so Qt's own texts (dialog
// buttons, an edit field's context menu) should too: loads Qt's Chinese translation where it is
// installed. Returns whether it was found. Needs the application object.
bool loadQtChinese();

} // namespace ftq
