// The main window's menu bar: built from the menu catalogue, switched
// between the Orders and the Inventory view, and enabled by the user's rights.

#include "shell/UMain.h"

#include <QAction>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "data/FolderSettings.h"
#include "data/UGFDM.h"
#include "data/host/KQGlobals.h"
#include "shell/CompanionLibrary.h"
#include "shell/MenuCatalogue.h"
#include "shell/UAbout.h"
#include "shell/UserRights.h"

// The catalogue must be built before the members below are filled, because they are looked up by
// name and a name it lacks gives null. The rights are recorded at the end, when every governed
// command has its action.
void TMainForm::CreateMenus()
{
    for (const MenuDefinition& definition : MainMenuCatalogue()) {
        QMenu* menu = menuBar()->addMenu(definition.caption);
        menu->setObjectName(definition.name);
        menus_.insert(definition.name, menu);
        // Hidden menus are listed too, and before SetMenuShown is called: it uses this order to
        // find a menu's place when it returns to the bar.
        menuOrder_ << menu;
        AddMenuCommands(menu, definition.commands);
        SetMenuShown(menu, !definition.hidden);
    }
    File1 = Menu(QStringLiteral("File1"));
    Edit1 = Menu(QStringLiteral("Edit1"));
    View1 = Menu(QStringLiteral("View"));
    TasksPO = Menu(QStringLiteral("TasksPO"));
    TasksIC = Menu(QStringLiteral("TasksIC"));
    POSetup = Menu(QStringLiteral("POSetup"));
    IVSetup = Menu(QStringLiteral("IVSetup"));
    InquiryPO = Menu(QStringLiteral("InquiryPO"));
    InquiryIC = Menu(QStringLiteral("InquiryIC"));
    ReportsPO = Menu(QStringLiteral("ReportsPO"));
    ReportsIC = Menu(QStringLiteral("ReportsIC"));
    SysTools = Menu(QStringLiteral("SysTools"));
    Import1 = Menu(QStringLiteral("Import"));
    Code1 = Menu(QStringLiteral("Code1"));
    Exit1 = Command(QStringLiteral("Exit1"));
    sy1 = Command(QStringLiteral("sy1"));
    sy2 = Command(QStringLiteral("sy2"));
    Sy8 = Command(QStringLiteral("Sy8"));
    sy9 = Command(QStringLiteral("sy9"));
    Orders1 = Command(QStringLiteral("Orders"));
    Inventory1 = Command(QStringLiteral("Inventory"));

    // The report groups follow the Report Manager item.
    ReportsPO->addSeparator();
    ReportsIC->addSeparator();
    Command(QStringLiteral("Cut1"))->setShortcut(QKeySequence::Cut);
    Command(QStringLiteral("Copy1"))->setShortcut(QKeySequence::Copy);
    Command(QStringLiteral("Paste1"))->setShortcut(QKeySequence::Paste);
    Command(QStringLiteral("Delete1"))->setShortcut(QKeySequence(Qt::Key_Delete));
    const QString webAddress = HostWebAddress();
    // The item's text is also the address that the WebSite1 command opens, so it must stay the
    // bare address. Without one the item is hidden.
    Command(QStringLiteral("WebSite1"))->setText(webAddress);
    Command(QStringLiteral("WebSite1"))->setVisible(!webAddress.isEmpty());
    // The list is made afresh whenever the menu is about to open, so it needs no upkeep when
    // windows open, close or change their titles.
    connect(Menu(QStringLiteral("Window")), &QMenu::aboutToShow, this, &TMainForm::ListChildWindows);

    // Until a view is chosen the menus of neither view are shown.
    HideViewMenus();
    ToolBarStrip = addToolBar(QStringLiteral("Tool bar"));
    ToolBarStrip->setObjectName(QStringLiteral("ToolBarStrip"));
    RecordCommandRights();
}

// Calls itself for submenus. An entry with a submenu becomes a menu only: it gets no action in
// commands_, and its hint, right and hidden mark are not used.
void TMainForm::AddMenuCommands(QMenu* menu, const std::vector<MenuCommand>& commands)
{
    for (const MenuCommand& item : commands) {
        if (item.separatorBefore)
            menu->addSeparator();
        if (!item.submenu.empty()) {
            QMenu* submenu = menu->addMenu(item.caption);
            submenu->setObjectName(item.name);
            menus_.insert(item.name, submenu);
            AddMenuCommands(submenu, item.submenu);
            continue;
        }
        QAction* action = menu->addAction(item.caption);
        action->setObjectName(item.name);
        action->setVisible(!item.hidden);
        if (!item.hint.isEmpty())
            action->setStatusTip(item.hint);
        commands_.insert(item.name, action);
        // The lambda keeps the address of the catalogue entry, so the entries must stay in place
        // for as long as the menus live.
        const MenuCommand* described = &item;
        connect(action, &QAction::triggered, this, [this, described] { RunCommand(*described); });
        if (!item.right.isEmpty()) {
            const QString name = item.name;
            // The changed signal also fires for a new text or visibility, so the same enabled
            // state may be recorded more than once.
            connect(action, &QAction::changed, this,
                [name, action] { RecordCommandRight(name, action->isEnabled()); });
        }
    }
}

// Null for an unknown name, as is Menu; most callers use the result unchecked, so the names they
// pass must be in the catalogue.
QAction* TMainForm::Command(const QString& name) const { return commands_.value(name); }

QMenu* TMainForm::Menu(const QString& name) const { return menus_.value(name); }

void TMainForm::SetMenuShown(QMenu* menu, bool shown)
{
    QAction* item = menu->menuAction();
    item->setVisible(shown);
    QMenuBar& bar = *menuBar();
    if (!shown) {
        bar.removeAction(item);
        return;
    }
    if (bar.actions().contains(item))
        return;
    // Back in its place: before the first menu after it that is on the bar.
    QAction* before = nullptr;
    // With A, B, C, D in catalogue order and only A and D on the bar, B is put before D. If no
    // later menu is on the bar, before stays null and insertAction appends.
    for (qsizetype next = menuOrder_.indexOf(menu) + 1; next < menuOrder_.size() && before == nullptr; ++next)
        if (bar.actions().contains(menuOrder_[next]->menuAction()))
            before = menuOrder_[next]->menuAction();
    bar.insertAction(before, item);
}

void TMainForm::HideViewMenus()
{
    for (const char* name : { "TasksPO", "TasksIC", "POSetup", "IVSetup", "InquiryPO", "InquiryIC",
             "ReportsPO", "ReportsIC", "MoveDataPO", "Movedataic" })
        SetMenuShown(Menu(QLatin1String(name)), false);
}

void TMainForm::ShowView(bool orders)
{
    const MenuView shown = orders ? MenuView::Orders : MenuView::Inventory;
    for (const MenuDefinition& definition : MainMenuCatalogue()) {
        // Menus that belong to both views are left alone. The others are shown exactly when their
        // view matches, so choosing the same view twice changes nothing here.
        if (definition.view != MenuView::Both)
            SetMenuShown(Menu(definition.name), definition.view == shown);
    }
    for (const char* name : { "po17", "po21", "po22" })
        Command(QLatin1String(name))->setVisible(orders);
    for (const char* name : { "ic18", "ic20" })
        Command(QLatin1String(name))->setVisible(!orders);
    SetMenuShown(Menu(QStringLiteral("MoveDataPO")), orders);
    SetMenuShown(Menu(QStringLiteral("Movedataic")), !orders);
    SetMenuShown(SysTools, true);

    ShowCompanionCommands();
    setWindowTitle(CompanyName + (orders ? QStringLiteral(" - Purchasing") : QStringLiteral(" - Inventory")));
    ModeKey = orders ? QStringLiteral("orders") : QStringLiteral("Inventory");
    SetMenuShown(View1, false);
    BuildReportMenus();
    BuildToolBar();
}

// A command whose library is not found is hidden, not disabled. The question is asked again at
// each change of view.
void TMainForm::ShowCompanionCommands()
{
    for (const char* name : { "ic34", "po23", "po24", "IC30", "sy10", "sys10" }) {
        const MenuCommand* item = FindMenuCommand(QLatin1String(name));
        Command(item->name)->setVisible(!CompanionLibraryPath(item->library).isEmpty());
    }
}

void TMainForm::ListChildWindows()
{
    QMenu* window = Menu(QStringLiteral("Window"));
    // actions() returns a copy of the list, so removing entries inside the loop does not disturb
    // it. Every separator goes, as one is added again below when there are windows to list.
    for (QAction* action : window->actions()) {
        if (action->property("childWindow").isValid() || action->isSeparator()) {
            window->removeAction(action);
            action->deleteLater();
        }
    }
    const QList<QMdiSubWindow*> children = mdiArea_->subWindowList();
    if (children.isEmpty())
        return;
    window->addSeparator();
    int number = 0;
    for (QMdiSubWindow* child : children) {
        // The ampersand makes the number the access key: the first window, titled "Receipts", is
        // listed as "&1 Receipts".
        QAction* action = window->addAction(QStringLiteral("&%1 %2").arg(++number).arg(child->windowTitle()));
        action->setProperty("childWindow", true);
        action->setCheckable(true);
        action->setChecked(child == mdiArea_->activeSubWindow());
        // The sub-window is the context object, so the connection ends with it and its pointer is
        // not used after it is gone.
        connect(action, &QAction::triggered, child, [this, child] { mdiArea_->setActiveSubWindow(child); });
    }
}

// Needs the company data open. UpdateSMSyncCommand comes last because its setting can disable ic20
// even for a user whose rights include it.
void TMainForm::ApplyUserRights()
{
    userRights_ = ResolveUserRights(*GFDM, UserID);
    if (!userRights_->all)
        ApplyGroupRights(userRights_->granted);
    UpdateSMSyncCommand();
}

void TMainForm::UpdateSMSyncCommand()
{
    QAction* item = Command(QStringLiteral("ic20"));
    if (!SMPresent || item == nullptr || !smSyncSetting_)
        return;
    // A setting of false disables the item for everyone. A setting of true only gives it back to
    // users whose rights allow it, and no setting at all leaves it untouched.
    if (!*smSyncSetting_) {
        item->setEnabled(false);
        return;
    }
    // Before the rights are first applied the item is left to them.
    if (item->isVisible())
        item->setEnabled(!userRights_ || userRights_->all
            || userRights_->granted.contains(RightOfCommand(QStringLiteral("ic20"))));
}

// Works both ways: a governed command is enabled when its right is granted and disabled when it is
// not, whatever its state was. Commands without a governing right are not touched.
void TMainForm::ApplyGroupRights(const QSet<QString>& granted)
{
    for (const QString& name : GovernedCommands())
        Command(name)->setEnabled(granted.contains(RightOfCommand(name)));
}

// With an empty set every governed command is disabled; the ungoverned ones stay usable.
void TMainForm::DisableAllCommands() { ApplyGroupRights({}); }

// Records the starting states, since the changed signal reports only what happens later.
void TMainForm::RecordCommandRights()
{
    for (const QString& name : GovernedCommands())
        RecordCommandRight(name, Command(name)->isEnabled());
}
