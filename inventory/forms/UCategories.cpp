/*
 * Lays out the item classes in one grid whose columns and drop-down lists depend on the host
 * modules in use. The constructor attaches the class rules before the table is opened, then
 * chooses the columns and last gives them their editors; the rest comes from the base window.
 * Closing settles a row that is still being edited.
 */
#include "inventory/forms/UCategories.h"

#include <memory>

#include "data/forms/GridChoices.h"
#include "data/forms/ListEditor.h"
#include "data/host/HostCodeFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQTXDM.h"
#include "inventory/ItemClassRules.h"
#include "inventory/forms/PendingChange.h"
#include "inventory/forms/SetupGridMenu.h"
#include "platform/ui/DBGrid.h"
#include "shell/ControlAccountRules.h"

TCategories::TCategories(TtbDatabase& database, QWidget* parent)
    : TSetupListWindow(database, QStringLiteral("icclass"), QStringLiteral("Item Classes"), 850, parent)
{
    setObjectName(QStringLiteral("Categories"));
    inventory::AttachItemClassRules(Table);
    OpenAccountLookup();
    Open();
    // Each entry is field, width and title with tabs between: "class\t7\tClass" shows class 7 wide
    // under the title Class.
    QStringList columns { QStringLiteral("class\t7\tClass"), QStringLiteral("description\t19\tDescription"),
        QStringLiteral("stockaccount\t8\tStock Acct"), QStringLiteral("revaccount\t9\tRev Acct") };
    if (TaxInUse())
        columns << QStringLiteral("taxgroup\t8\tTax Group");
    columns << QStringLiteral("costaccount\t8\tCOGS Acct");
    if (SMPresent) {
        columns << QStringLiteral("syncsm\t5\tSynchronize with SM");
        Editor->Grid->SetControlType({ QStringLiteral("syncsm;CheckBox;True;False") });
    }
    Editor->Grid->SetSelected(columns);

    // One list serves the three accounts: base accounts with prefixes in
    // use, else full accounts, typed from the right as the host keeps them.
    const AccountLookup lookup = ControlAccountLookup();
    // Without a lookup table the three account columns get no list.
    if (lookup.table != nullptr) {
        // The list is read long after this constructor has ended, so the lambda keeps its own
        // copies of both names; the bare character pointers would otherwise dangle. The table is
        // held by pointer and must outlive the window.
        const QByteArray key = lookup.keyField.toLatin1();
        const QByteArray title = lookup.titleField.toLatin1();
        auto accounts = std::make_shared<ListColumnEditor>(
            [table = lookup.table, key, title] {
                return TableChoices(*table, key.constData(), title.constData());
            },
            true);
        // The length typed codes are fitted to must match the kind of account listed: base
        // accounts with GLPresent, full ones without.
        TypeRightJustified(*accounts, GLPresent ? CodeMasks.GLBaseLength : CodeMasks.GLAccountLength,
            GLPresent ? GLBaseKeyWidth : GLAccountKeyWidth, true);
        // The three columns share one editor object, so a change to it affects them all.
        for (const char* field : { "stockaccount", "revaccount", "costaccount" })
            Editor->Grid->SetColumnEditor(QLatin1String(field), accounts);
    }
    if (TaxInUse() && KQTXDM != nullptr) {
        // The group list has no title column, hence the null pointer. The wrapper takes the list
        // over, so the column sees only the wrapper.
        auto groups = std::make_shared<ListColumnEditor>(
            [] { return TableChoices(KQTXDM->TAXGROUPS, "GGROUP", nullptr); }, true);
        Editor->Grid->SetColumnEditor(
            QStringLiteral("taxgroup"), std::make_shared<UpperCaseListEditor>(std::move(groups)));
    }
    InstallSetupGridMenu(*this, false);
    Editor->AskBeforeDroppingNew = false;
    Editor->ColumnHelp = { { QStringLiteral("class"), 853 }, { QStringLiteral("description"), 854 },
        { QStringLiteral("stockaccount"), 855 }, { QStringLiteral("revaccount"), 856 },
        { QStringLiteral("costaccount"), 857 }, { QStringLiteral("taxgroup"), 858 },
        { QStringLiteral("syncsm"), 1012 } };
    resize(700, 360);
}

void TCategories::Closing()
{
    StoreOrAskToDiscard(Table, QStringLiteral("This class cannot be stored: another class has this code."));
}
