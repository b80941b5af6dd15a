#pragma once

#include <QString>

class QMenu;
class QWidget;

namespace ftq {

// The 皮肤 menu: one entry per skin with its number, name and a swatch of its colours, the skin
// on now checked. Choosing one puts it on every open window at once and keeps it in `folder`
// for the next start.
QMenu *makeSkinMenu(QWidget *parent, const QString &folder);

} // namespace ftq
