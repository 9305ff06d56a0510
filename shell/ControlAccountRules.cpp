/*
 * Keeps the host codes typed into the CONTROL fields in key form and checks that the host knows
 * them. Installing the rules gives each field a change handler that rewrites its value and a
 * validate handler that looks it up. Accounts go through the key, mask and lookup functions, which
 * all branch on GLPresent and must keep agreeing, or a formatted key would be sought in the wrong
 * table. Cost codes and categories are looked up in the host's job cost tables instead.
 */
#include "shell/ControlAccountRules.h"

#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQGLDM.h"
#include "data/host/UKQJCDM.h"
#include "platform/core/Errors.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

namespace {

bool blank(const QString& text) { return text.trimmed().isEmpty(); }

// Stores the reformatted value when it differs; the second change sees the
// formatted value and stops.
void storeReformatted(TField& field, const QString& formatted)
{
    if (!blank(field.AsString()) && formatted != field.AsString())
        field.SetAsString(formatted);
}

// Opens the table on first use. A successful search leaves the table on the found record, which
// AccountDescription relies on to read the title.
bool hostCodeExists(TtbTable& table, const char* keyField, const QString& key)
{
    if (!table.Active())
        table.Open();
    return table.Locate(QLatin1String(keyField), key, loCaseInsensitive);
}

// Turns a missing job cost module into a readable exception instead of a null dereference.
TKQJCDM& jobCost()
{
    if (KQJCDM == nullptr)
        throw Exception(QStringLiteral("The host job cost ledger is not open."));
    return *KQJCDM;
}

}

// Built once and kept for the whole run, so references to it stay valid. Both installing and
// removing the rules walk this list, so an account added here gets its handlers set and cleared
// without further changes.
const std::vector<ControlAccount>& ControlAccounts()
{
    static const std::vector<ControlAccount> accounts {
        { QStringLiteral("adjustmentwriteoff"), QStringLiteral("Adjustment Write-off"),
            QStringLiteral("AdjustLab") },
        { QStringLiteral("glstockac"), QStringLiteral("GL Stock Account"), QStringLiteral("StockLab") },
        { QStringLiteral("manufacturingcredit"), QStringLiteral("Transfer Cost of Inventory"),
            QStringLiteral("ManCredLab") },
        { QStringLiteral("overheadrecoveryac"), QStringLiteral("Transfer Markup"),
            QStringLiteral("OHRecLab") },
        { QStringLiteral("jobrevenue"), QStringLiteral("Default Revenue  Account"),
            QStringLiteral("RevAcctLbl") },
        { QStringLiteral("receiptscredit"), QStringLiteral("Receipts Credit"), QStringLiteral("RecCredLab") },
        { QStringLiteral("wipmaterials"), QStringLiteral("WIP Materials"), QStringLiteral("WIPMatLab") },
        { QStringLiteral("stdcostcontra"), QStringLiteral("Standard and Last Cost Contra Account"),
            QStringLiteral("StdCostLab") },
        { QStringLiteral("smclearing"), QStringLiteral("SM Clearing Account"), QStringLiteral("SMClearLab") },
    };
    return accounts;
}

// With prefixes in use the fields hold base accounts, whose mask has the
// base account's width: the key is the base form too, so that the stored
// value fills the mask's places.
QString ControlAccountKey(const QString& account)
{
    if (blank(account))
        return {};
    return GLPresent ? FormatGLBase(account) : FormatGLAccount(account);
}

QString ControlAccountMask() { return GLPresent ? CodeMasks.GLBaseEditMask : CodeMasks.GLAccountEditMask; }

AccountLookup ControlAccountLookup()
{
    // A null table tells the callers that there is no ledger to search, and they test for it
    // before using the other two members.
    if (KQGLDM == nullptr)
        return {};
    if (GLPresent)
        return { &KQGLDM->GLBASE, QStringLiteral("BSBASE"), QStringLiteral("BSTITLE") };
    return { &KQGLDM->GLACCOUNTS, QStringLiteral("AACCT"), QStringLiteral("ATITLE") };
}

// A table that is already open counts as success. Only database errors become false; other
// exceptions pass through.
bool OpenAccountLookup()
{
    const AccountLookup lookup = ControlAccountLookup();
    if (lookup.table == nullptr)
        return false;
    try {
        if (!lookup.table->Active())
            lookup.table->Open();
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

// An account that exists with an empty title gives an empty string, not nullopt, so callers can
// tell it from a missing account.
std::optional<QString> AccountDescription(const QString& account)
{
    const AccountLookup lookup = ControlAccountLookup();
    if (lookup.table == nullptr || blank(account))
        return std::nullopt;
    // The account is put into key form here as well, so the search works whether or not the change
    // handler has already rewritten the field.
    if (!hostCodeExists(*lookup.table, lookup.keyField.toLatin1().constData(), ControlAccountKey(account)))
        return std::nullopt;
    return lookup.table->FieldByName(lookup.titleField).AsString();
}

void InstallControlCodeRules(TtbTable& control, AccountLabelWriter writeLabel)
{
    for (const ControlAccount& account : ControlAccounts()) {
        TField& field = control.FieldByName(account.field);
        field.OnChange
            = [](TField& changed) { storeReformatted(changed, ControlAccountKey(changed.AsString())); };
        // The handler holds its own copies of the writer and the field name, because it outlives
        // this call and the loop. Whatever the writer refers to must live until the rules are
        // removed.
        field.OnValidate = [writeLabel, name = account.field](TField& checked) {
            if (blank(checked.AsString()))
                return;
            const std::optional<QString> description = AccountDescription(checked.AsString());
            if (!description) {
                // The old description is cleared before the message appears, so it does not stand
                // beside a rejected account. EAbort then stops the validation and carries no text,
                // as the user has already been told.
                writeLabel(name, QString());
                dialogs().error(AccountMissing);
                throw EAbort();
            }
            writeLabel(name, *description);
        };
    }
    TField& costCode = control.FieldByName(QStringLiteral("sndefaultjcc"));
    costCode.OnChange
        = [](TField& changed) { storeReformatted(changed, FormatCostCode(changed.AsString())); };
    costCode.OnValidate = [](TField& checked) {
        const QString value = checked.AsString();
        // The blank test comes first, so an empty default passes even when the job cost module is
        // not open; only a typed code reaches jobCost(), which throws without it.
        if (!blank(value) && !hostCodeExists(jobCost().STDCOSTCODES, "SPHASE", FormatCostCode(value)))
            throw Exception(
                QStringLiteral("Cost Code ") + value.trimmed() + QStringLiteral(" does not exist!"));
    };
    TField& category = control.FieldByName(QStringLiteral("sndefaultcat"));
    category.OnChange
        = [](TField& changed) { storeReformatted(changed, FormatCategory(changed.AsString())); };
    category.OnValidate = [](TField& checked) {
        const QString value = checked.AsString();
        if (!blank(value) && !hostCodeExists(jobCost().STDCATEGORIES, "SCAT", FormatCategory(value)))
            throw Exception(
                QStringLiteral("Category ") + value.trimmed() + QStringLiteral(" does not exist!"));
    };
}

// Clears the same eleven fields that installing sets: the two defaults and the nine accounts. Any
// other handler put on these fields in the meantime is dropped too.
void RemoveControlCodeRules(TtbTable& control)
{
    QStringList fields { QStringLiteral("sndefaultjcc"), QStringLiteral("sndefaultcat") };
    for (const ControlAccount& account : ControlAccounts())
        fields << account.field;
    for (const QString& name : fields) {
        TField& field = control.FieldByName(name);
        field.OnChange = nullptr;
        field.OnValidate = nullptr;
    }
}
