/*
 * Turns a menu model into Qt menus and brings the model's flags and texts in line with the command
 * handlers. One function asks the command target about the items that are not separators and
 * writes the answers into the model; the other builds native entries from what the model then
 * holds. The two meet when a sub-menu opens: its model is updated first, then its native menu is
 * emptied and filled again.
 */
#include "platform/qt/menus.h"

#include <QIcon>
#include <QPixmap>

#include "platform/image.h"
#include "platform/qt/native.h"

namespace platform {
namespace {

// The id a sub-menu item is updated by: its first command.
int FirstCommand(Menu& menu) {
    // Searches depth first, passing over separators, items with id 0 and sub-menus that hold no
    // command. For a separator, an empty sub-menu and then id 57 the result is 57.
    for (int i = 0; i < menu.Count(); ++i) {
        Menu::Item& item = menu.At(i);
        if (item.popup) {
            if (int id = FirstCommand(*item.popup)) return id;
        } else if (!(item.flags & kMenuSeparator) && item.id) {
            return item.id;
        }
    }
    return 0;
}

}  // namespace

void UpdateMenuModel(CommandTarget& target, Menu& menu) {
    for (int i = 0; i < menu.Count(); ++i) {
        Menu::Item& item = menu.At(i);
        if (item.flags & kMenuSeparator) continue;
        CommandUI ui(item.popup ? FirstCommand(*item.popup) : item.id);
        ui.menu = &menu;
        ui.position = i;
        ui.isSubMenu = item.popup != nullptr;
        bool handled = target.RouteUpdate(ui);
        if (item.popup && !handled) continue;  // sub-menus stay as they are
        item.flags = ui.Enabled() ? (item.flags & ~kMenuGrayed) : (item.flags | kMenuGrayed);
        if (item.popup) continue;
        // A command nobody handles now shows no check mark of an earlier handler.
        item.flags &= ~(kMenuChecked | kMenuRadio);
        if (!handled) continue;
        if (ui.Checked()) item.flags |= kMenuChecked | (ui.Radio() ? kMenuRadio : 0);
        if (ui.TextSet()) item.text = ui.Text();
    }
}

void FillNativeMenu(QMenu& native, Menu& model, CommandTarget& target, std::function<void(int)> onChosen,
                    std::function<void(int)> onHover, std::function<void(Menu&, int)> beforeShow) {
    native.clear();
    // clear() does not delete the sub-menus, since the action of each belongs to the sub-menu
    // itself, so they are removed here; otherwise every refill would leave another set behind.
    for (QMenu* old : native.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
    for (int i = 0; i < model.Count(); ++i) {
        Menu::Item& item = model.At(i);
        if (item.flags & kMenuSeparator) {
            native.addSeparator();
        } else if (item.popup) {
            QMenu* sub = native.addMenu(ToQString(item.text));
            sub->setEnabled(!(item.flags & kMenuGrayed));
            Menu* subModel = item.popup.get();
            // The connection goes with sub, but subModel and target are held without ownership and
            // must outlive the native menu.
            QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, subModel, i, &target, onChosen, onHover, beforeShow] {
                if (beforeShow) beforeShow(*subModel, i);
                UpdateMenuModel(target, *subModel);
                FillNativeMenu(*sub, *subModel, target, onChosen, onHover, beforeShow);
            });
            // Fill at once too, so the items exist before the first showing.
            FillNativeMenu(*sub, *subModel, target, onChosen, onHover, beforeShow);
        } else {
            QAction* action = native.addAction(ToQString(item.text));
            action->setEnabled(!(item.flags & kMenuGrayed));
            if (item.picture) action->setIcon(QIcon(QPixmap::fromImage(item.picture->Data().image)));
            if (item.flags & kMenuChecked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            // The id is copied so that the handlers need no model item later.
            int id = item.id;
            QObject::connect(action, &QAction::triggered, &native, [onChosen, id] { onChosen(id); });
            if (onHover) QObject::connect(action, &QAction::hovered, &native, [onHover, id] { onHover(id); });
        }
    }
}

}  // namespace platform
