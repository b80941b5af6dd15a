#include "app/copyable_label.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>

namespace ftq {

void makeCopyable(QLabel &label, const QString &copyAllEntry)
{
    // Automatic rich text would render markup in a reply and copy less than it shows.
    label.setTextFormat(Qt::PlainText);
    label.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A selectable label takes the focus only by a click; keyboard users reach it by Tab.
    label.setFocusPolicy(Qt::StrongFocus);

    auto *copyAll = new QAction(copyAllEntry, &label);
    QObject::connect(copyAll, &QAction::triggered, &label,
                     [&label] { QGuiApplication::clipboard()->setText(label.text()); });
    label.addAction(copyAll);
    label.setContextMenuPolicy(Qt::ActionsContextMenu);
}

} // namespace ftq
