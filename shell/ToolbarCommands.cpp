/*
 * Holds the fixed table of commands a tool bar can show and keeps each view's choice of them in
 * the registry. A choice is a value under the key of the view and category, with the command's
 * hint as the value name. WriteDefaultEntries fills a view that has no key yet, SetChosen changes
 * single entries, and ChosenCommands joins the stored hints with the table to give the groups in
 * display order. Hints are compared ignoring case throughout, so a stored spelling may differ from
 * the table's.
 */
#include "shell/ToolbarCommands.h"

#include <algorithm>

#include "platform/settings/Registry.h"

namespace toolbar {

namespace {

    // The data tells a user's choice from a default in the registry, but the functions here read
    // value names alone, so either one makes a command chosen.
    const QString chosenData = QStringLiteral("button on tool bar");
    const QString defaultData = QStringLiteral("toolbar button");

    QString viewKey(bool orders)
    {
        // Each view has its own key, so a command offered in both is chosen separately for each.
        return orders ? QStringLiteral("\\software\\quorvel\\orders")
                      : QStringLiteral("\\software\\quorvel\\inventory");
    }

    QString categoryKey(bool orders, const QString& category)
    {
        // For the orders view and "Tasks" this is the orders key followed by \Tasks. Category
        // names are therefore part of the stored layout: renaming one would orphan the choices
        // saved under it.
        return viewKey(orders) + QLatin1Char('\\') + category;
    }

    // Builds one table row. The special argument is left out for commands that merely trigger
    // their menu item.
    ToolbarCommand item(const char* category, const char* hint, ViewMark view, const char* command,
        Special special = Special::None)
    {
        return { QLatin1String(category), QLatin1String(hint), view, QLatin1String(command), special };
    }

    // Returns the first row that matches, or null. The pointer leads into the static table and
    // stays valid for the program's run.
    const ToolbarCommand* findByHint(const QString& hint)
    {
        for (const ToolbarCommand& command : ToolbarCommands()) {
            if (command.hint.compare(hint, Qt::CaseInsensitive) == 0)
                return &command;
        }
        return nullptr;
    }

    QStringList chosenHints(bool orders, const QString& category)
    {
        TRegistry registry;
        // Opened for reading, so asking does not create the key. A category without a key simply
        // has nothing chosen.
        if (!registry.OpenKeyReadOnly(categoryKey(orders, category)))
            return {};
        return registry.GetValueNames();
    }

}

const QStringList& Categories()
{
    // This order is the order of the groups on the tool bar. The names must equal those in the
    // command table exactly, because they are compared with case.
    static const QStringList categories { QStringLiteral("File"), QStringLiteral("Edit"),
        QStringLiteral("Tasks"), QStringLiteral("Setup"), QStringLiteral("Inquiry"),
        QStringLiteral("Reports"), QStringLiteral("Tools"), QStringLiteral("Window"),
        QStringLiteral("Help") };
    return categories;
}

const std::vector<ToolbarCommand>& ToolbarCommands()
{
    using enum ViewMark;
    // Built once and not changed afterwards, which lets other functions hand out pointers to its
    // rows. Row order within a category is button order. The hint is also the stored value name,
    // so rewording one drops the choices saved under the old text. The trailing space in the
    // inventory view's "Mobile Profile " keeps it distinct from the orders view's row in every
    // comparison.
    static const std::vector<ToolbarCommand> commands {
        item("File", "Data Folder Settings", Both, "sy1"),
        item("File", "Custom Descriptions", Both, "sy2"),
        item("File", "Exit", Both, "Exit1"),
        item("Edit", "Cut", Both, "Cut1"),
        item("Edit", "Paste", Both, "Paste1"),
        item("Tasks", "Purchase Orders", Orders, "po1"),
        item("Tasks", "Process Pending Orders", Orders, "po12"),
        item("Tasks", "Change Orders", Orders, "po2"),
        item("Tasks", "Return Authorities", Orders, "po25"),
        item("Tasks", "Enter Requisition", Both, "PO33"),
        item("Tasks", "Receipts", Orders, "po3"),
        item("Tasks", "Invoices", Orders, "po4"),
        item("Tasks", "Send Orders To Job Cost", Orders, "po5"),
        item("Tasks", "Send Invoices To A/P", Orders, "po6"),
        item("Tasks", "Administer Mobile Orders", Orders, "po23"),
        item("Tasks", "Close Orders", Orders, "po27"),
        item("Tasks", "Stock Receipts", Inventory, "ic1"),
        item("Tasks", "Stock Issues", Inventory, "ic2"),
        item("Tasks", "Stock Transfers", Inventory, "ic3"),
        item("Tasks", "Prepare For Physical", Inventory, "ic4"),
        item("Tasks", "Enter Physical Count", Inventory, "ic5"),
        item("Tasks", "Post Physical", Inventory, "ic6"),
        item("Tasks", "Update From Billing", Inventory, "ic12"),
        item("Tasks", "Send Inventory Cost To Job Cost", Inventory, "ic7", Special::SendInventoryCosts),
        item("Setup", "Item", Both, "po8"),
        item("Setup", "Item Class", Both, "po9"),
        item("Setup", "Location", Both, "po10"),
        item("Setup", "Standard Text", Orders, "po11"),
        item("Setup", "Addons", Orders, "po14"),
        item("Setup", "Retainage Codes", Orders, "po13"),
        item("Setup", "Vendors Terms", Orders, "po15"),
        item("Setup", "Delivery Conditions", Orders, "PO16"),
        item("Setup", "Vendor Details", Orders, "PO18"),
        item("Setup", "Send Items To Billing", Inventory, "IC16"),
        item("Setup", "Price Lists", Orders, "po29"),
        item("Setup", "Job & Vendor Price List", Orders, "po30"),
        item("Setup", "Return Codes", Orders, "po26"),
        item("Setup", "Mobile Profile", Orders, "po24"),
        item("Setup", "Mobile Profile ", Inventory, "IC30"),
        item("Setup", "Price Lists Setup", Inventory, "ic13"),
        item("Setup", "Job & Vendor Price List", Inventory, "ic14"),
        item("Inquiry", "PO Inquiry", Orders, "po7"),
        item("Inquiry", "Item Inquiry", Inventory, "ic8"),
        item("Inquiry", "PO by Job", Orders, "po19"),
        item("Inquiry", "PO by Vendor", Orders, "po20"),
        item("Inquiry", "Issues by Job", Inventory, "IC17"),
        item("Inquiry", "RA Inquiry", Orders, "po28"),
        item("Inquiry", "Issues by Equipment", Inventory, "IC19"),
        item("Inquiry", "Orders by Equipment", Orders, "po35"),
        item("Inquiry", "Archived Orders", Orders, "po36"),
        item("Reports", "Report Manager", Both, "Sy3"),
        item("Reports", "Recent Reports", Both, "", Special::RecentReports),
        item("Tools", "File Tools", Both, "sy9"),
        item("Tools", "Import Orders", Orders, "po17"),
        item("Tools", "User Security", Both, "sy4"),
        item("Tools", "Calculator", Both, "Calculator1"),
        item("Tools", "Move IC Trans. To History", Inventory, "IC15"),
        item("Tools", "e-mail", Both, "Email1"),
        item("Tools", "Import Issues", Inventory, "ic18"),
        item("Tools", "Export XML Orders", Orders, "po22"),
        item("Tools", "Import XML Orders", Orders, "po21"),
        item("Tools", "Move PO to History", Orders, "po31"),
        item("Tools", "Move Receipts to History", Orders, "po32"),
        item("Window", "Cascade", Both, "Cascade1"),
        item("Window", "Tile", Both, "Tile1"),
        item("Help", "About", Both, "About1"),
        item("Help", "Contents", Both, "contents"),
        item("Help", "Web Address", Both, "WebSite1"),
        item("Help", "Whats this", Both, "", Special::WhatsThis),
    };
    return commands;
}

std::vector<const ToolbarCommand*> OfferedCommands(const QString& category, bool orders)
{
    // Rows marked Both are offered in either view: "Enter Requisition" appears under Tasks for
    // orders and for inventory, "Receipts" for orders alone.
    std::vector<const ToolbarCommand*> offered;
    for (const ToolbarCommand& command : ToolbarCommands()) {
        if (command.category == category
            && (command.view == ViewMark::Both
                || command.view == (orders ? ViewMark::Orders : ViewMark::Inventory)))
            offered.push_back(&command);
    }
    return offered;
}

void WriteDefaultEntries(bool orders)
{
    TRegistry registry;
    // The view's key itself marks that defaults were written. SetChosen deletes values but not
    // keys, so a user who removes every button does not get the defaults back at the next call.
    if (registry.KeyExists(viewKey(orders)))
        return;
    // Creates the view's key, so the test above stops the next call.
    registry.OpenKey(viewKey(orders), true);
    const char* const ordersDefaults[] = { "Exit", "Purchase Orders", "Change Orders", "PO Inquiry",
        "Send Orders To Job Cost", "Invoices", "Receipts", "Recent Reports", "Whats This" };
    const char* const inventoryDefaults[] = { "Exit", "Stock Receipts", "Stock Issues", "Stock Transfers",
        "Prepare for physical", "Post Physical", "Send Inventory Cost To Job Cost", "Enter Physical Count",
        "Prepare For Physical", "Recent Reports", "Whats This" };
    const auto write = [&](const char* hint) {
        // Each default hint must match a table row, because the row supplies the category to write
        // under. "Whats This" finds the row "Whats this" since the lookup ignores case.
        const ToolbarCommand* command = findByHint(QLatin1String(hint));
        TRegistry key;
        // Creates the category's key when needed. For "Invoices" in the orders view the value goes
        // under Tasks, the category of its row.
        key.OpenKey(categoryKey(orders, command->category), true);
        key.WriteString(QLatin1String(hint), defaultData);
    };
    if (orders)
        std::for_each(std::begin(ordersDefaults), std::end(ordersDefaults), write);
    else
        std::for_each(std::begin(inventoryDefaults), std::end(inventoryDefaults), write);
}

bool IsChosen(bool orders, const ToolbarCommand& command)
{
    // A default entry counts as chosen just as one set by the user does.
    return chosenHints(orders, command.category).contains(command.hint, Qt::CaseInsensitive);
}

void SetChosen(bool orders, const ToolbarCommand& command, bool chosen)
{
    TRegistry registry;
    // The key is created if absent, even when the call is to remove a choice.
    registry.OpenKey(categoryKey(orders, command.category), true);
    // A value written under another spelling of the hint counts as the same.
    for (const QString& name : registry.GetValueNames()) {
        // Old spellings go first, so a choice stored as "Prepare for physical" does not remain
        // beside "Prepare For Physical" or survive its removal.
        if (name.compare(command.hint, Qt::CaseInsensitive) == 0)
            registry.DeleteValue(name);
    }
    // When chosen is false, the deletion above was the whole job.
    if (chosen)
        registry.WriteString(command.hint, chosenData);
}

std::vector<ToolbarGroup> ChosenCommands(bool orders)
{
    // Order comes from the category list and the command table, not from the registry, so the
    // sequence in which a user picked commands has no effect.
    std::vector<ToolbarGroup> groups;
    for (const QString& category : Categories()) {
        const QStringList hints = chosenHints(orders, category);
        // A category with nothing stored yields no group, which spares the tool bar a separator
        // for it.
        if (hints.isEmpty())
            continue;
        ToolbarGroup group { category, {} };
        for (const ToolbarCommand& command : ToolbarCommands()) {
            // Going through the table rather than the hints means a stored name that matches no
            // row is passed over.
            if (command.category == category && hints.contains(command.hint, Qt::CaseInsensitive))
                group.commands.push_back(&command);
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

}
