#pragma once

#include <QIcon>

namespace ftq {

// The program's icon in every rendered size, for its windows.
QIcon appIcon();

} // namespace ftq
