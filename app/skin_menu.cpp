/*
 * Builds the skin menu from the skin table: each skin becomes a checkable action in one exclusive
 * action group, carrying its number as data, and triggering it calls chooseSkin with that number
 * and the folder.
 */
#include "app/skin_menu.h"

#include "app/main_window_texts.h"
#include "app/widget_text.h"
#include "skin/skin.h"
#include "skin/skin_choice.h"

#include <QActionGroup>
#include <QMenu>

namespace ftq {

QMenu *makeSkinMenu(QWidget *parent, const QString &folder)
{
    auto *menu = new QMenu(toUiText(mainWindowText::skinMenu), parent);
    auto *group = new QActionGroup(menu);
    for (const SkinEntry &skin : skinTable()) {
        QAction *action = menu->addAction(skinSwatch(skin.number), QString::number(skin.number) +
                                                                       QLatin1Char(' ') +
                                                                       toUiText(skin.displayName));
        action->setCheckable(true);
        action->setData(skin.number);
        group->addAction(action);
        // The lambda copies the number and folder, so it outlives both the loop and the caller's
        // string; the menu as context ends the connection with it.
        QObject::connect(action, &QAction::triggered, menu,
                         [number = skin.number, folder] { chooseSkin(number, folder); });
    }
    // The check follows the skin on now, however it was put on.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [group] {
        // A number matching no action leaves every entry unchecked.
        for (QAction *action : group->actions())
            action->setChecked(action->data().toInt() == currentSkin());
    });
    return menu;
}

} // namespace ftq
