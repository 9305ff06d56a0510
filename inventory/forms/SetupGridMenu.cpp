/*
 * Builds the grid's pop-up menu as a child of the setup window, so the menu ends with the window
 * its actions refer to.
 */
#include "inventory/forms/SetupGridMenu.h"

#include <QMenu>

#include "data/forms/GridHelpers.h"
#include "data/forms/ListEditor.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GuardedStep.h"
#include "shell/SetupListWindow.h"

void InstallSetupGridMenu(TSetupListWindow& window, bool withGridItems)
{
    auto* menu = new QMenu(&window);
    QAction* remove = menu->addAction(QStringLiteral("Delete"));
    QObject::connect(remove, &QAction::triggered, &window, [&window] {
        guarded([&window] {
            TtbTable& table = window.Table;
            // A row still being inserted is not stored yet, so it is cancelled, not deleted; on an
            // empty table nothing happens.
            if (table.State() == TDataSetState::dsInsert)
                table.Cancel();
            else if (!table.IsEmpty())
                table.Delete();
        });
    });
    if (withGridItems)
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { AddGridPopupItems(*menu); });
    window.Editor->Grid->SetPopupMenu(menu);
}
