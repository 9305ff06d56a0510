/*
 * Prepares the program around newly opened company data. One part gathers folder, user and
 * registry settings into a setup from which the host bridge is built. Another turns the host's
 * state into messages and into hidden or renamed commands of a window, found by object name. The
 * last part opens the tables that imports read. The module flags and host data modules are
 * program-wide state, so they must be set before the functions that read them run.
 */
#include "shell/CompanyOpening.h"

#include <QAction>

#include "data/FolderSettings.h"
#include "data/host/KDDM.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQGLDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/UKQTXDM.h"
#include "host/VendorSession.h"
#include "platform/settings/Paths.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DialogService.h"

namespace {

// Leaves a table that is already open alone, so the import openers can be called repeatedly.
void openIfClosed(TtbTable& table)
{
    if (!table.Active())
        table.Open();
}

// Searches all descendants of the window and returns every match, since several actions may differ
// only in the case of their names. An unknown name gives an empty list.
QList<QAction*> commandsNamed(QObject& window, const QString& name)
{
    QList<QAction*> found;
    for (QAction* action : window.findChildren<QAction*>())
        if (action->objectName().compare(name, Qt::CaseInsensitive) == 0)
            found << action;
    return found;
}

}

QString VendorApplicationId()
{
    TRegistry registry(RegistryRoot::LocalMachine);
    // The value is checked only once the key is open; a missing key and a missing value both give
    // an empty identifier.
    if (!registry.OpenKeyReadOnly(QStringLiteral("Software\\Korrindale\\Vendors"))
        || !registry.ValueExists(QStringLiteral("Quorvel")))
        return {};
    return registry.ReadString(QStringLiteral("Quorvel"));
}

std::unique_ptr<TKQ> CreateHostBridge(const std::function<void()>& requestEnd)
{
    HostBridgeSetup setup;
    // Without a host system folder the library is looked for at the root, never
    // on the library search path, where any library of that name could answer.
    const QString systemFolder = HostSystemFolder.isEmpty() ? QStringLiteral("/") : HostSystemFolder;
    // The file is matched whatever its letter case, as an installed copy may be spelled
    // differently.
    setup.hostLibraryPath
        = Paths::FindCaseInsensitive(Paths::JoinPath(systemFolder, QStringLiteral("libkqxcore.so")));
    setup.vendorApplicationId = VendorApplicationId();
    setup.dataRoot = DataRoot;
    setup.companyFolder = CompanyFolder;
    setup.hostUserId = HostUserID;
    setup.userCredential = UserCredential;
    setup.userId = UserID;
    setup.showError = [](const QString& message) { dialogs().error(message); };
    setup.requestEnd = requestEnd;
    return std::make_unique<TKQ>(setup, createVendorSession());
}

QStringList MissingLedgerMessages(bool apLedgerMissing, bool glLedgerMissing)
{
    QStringList messages;
    if (apLedgerMissing)
        messages << QStringLiteral("Accounts Payable master files do not exist.\r"
                                   "These must be created before proceeding.");
    if (glLedgerMissing)
        messages << QStringLiteral("General Ledger master files do not exist.\r"
                                   "These must be created before proceeding.");
    return messages;
}

HostModules InstalledHostModules() { return { BillingPresent, JCPresent, EQPresent, SMPresent }; }

// Builds the list from the flags alone, without looking at a window. With only job cost absent it
// holds po17, po5, po19, IC17 and ic7.
QStringList AbsentModuleCommands(const HostModules& modules)
{
    QStringList commands;
    if (!modules.billing)
        commands << QStringLiteral("IC16") << QStringLiteral("ic12");
    if (!modules.jobCost)
        commands << QStringLiteral("po17") << QStringLiteral("po5") << QStringLiteral("po19")
                 << QStringLiteral("IC17") << QStringLiteral("ic7");
    if (!modules.equipment)
        commands << QStringLiteral("IC19") << QStringLiteral("po35");
    if (!modules.serviceManagement)
        commands << QStringLiteral("ic20");
    return commands;
}

// Only hides: a command hidden by an earlier call stays hidden when its module is present in a
// later one.
void HideAbsentModuleItems(QObject& window, const HostModules& modules)
{
    for (const QString& name : AbsentModuleCommands(modules))
        for (QAction* action : commandsNamed(window, name))
            action->setVisible(false);
}

void ApplyChangeOrderTerm(QObject& window, const QString& term)
{
    if (term.isEmpty())
        return;
    // Only the first letter changes and the plural is a plain "s": "change order" becomes "Enter
    // Change orders".
    const QString caption
        = QStringLiteral("Enter ") + term.left(1).toUpper() + term.mid(1) + QLatin1Char('s');
    for (QAction* action : commandsNamed(window, QStringLiteral("po2")))
        action->setText(caption);
}

void OpenImportLookups(TQZDM& data)
{
    // The pointers are tested before any table address is taken from them. The eight tables span
    // job cost, payables and ledger, so if one of the three modules is missing none of them is
    // opened here.
    if (JCPresent && KQJCDM != nullptr && KQAPDM != nullptr && KQGLDM != nullptr)
        for (TtbTable* table :
            { &KQJCDM->JOBS1, &KQJCDM->EXTRAS, &KQJCDM->STDCATEGORIES, &KQAPDM->KQSUPPLIERS,
                &KQGLDM->GLACCOUNTS, &KQJCDM->STDCOSTCODES, &KQJCDM->CATEGORIES, &KQJCDM->costcodes })
            openIfClosed(*table);
    // The items are needed with or without host modules, so this stands outside the condition.
    openIfClosed(data.Items);
    if (TaxInUse() && KQTXDM != nullptr)
        openIfClosed(KQTXDM->TAXGROUPS);
}

void OpenOrderImportTables(TQZDM& data)
{
    for (TtbTable* table : { &data.StdText, &data.Locations, &data.POAuth, &data.Retentions })
        openIfClosed(*table);
}
