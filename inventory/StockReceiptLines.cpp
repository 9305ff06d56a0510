/*
 * Attaches handlers to a receipt line table so that one entry works through to the rest of the
 * line. Choosing an item sets unit and unit price; the unit sets the conversion factor; factor and
 * quantity give the stock quantity; stock quantity or unit price gives the amount. Item and
 * location also decide the default accounts. Before a line is stored it is checked, its internal
 * flag and missing accounts are filled in, and six of its values are kept in the carry-down for
 * later new lines.
 */
#include "inventory/StockReceiptLines.h"

#include "data/ControlSettings.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/HostVendors.h"
#include "data/host/KQGlobals.h"
#include "inventory/PhysicalPosting.h"
#include "inventory/StockLineFields.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"

namespace inventory {

namespace {

    using fieldaccess::fieldOf;
    using fieldaccess::number;
    using fieldaccess::set;
    using fieldaccess::setText;
    using fieldaccess::text;

}

const char* ReceiptCarryDown::FieldOf(Column column)
{
    // The names stand in the order of the Column enum, which indexes them; a new column needs its
    // enum value, its name here and a higher ColumnCount together.
    static constexpr const char* fields[ColumnCount]
        = { "location", "invoiceno", "date", "porderno", "deldoc", "vendor" };
    return fields[column];
}

ReceiptCarryDown& ReceiptCarryDown::ForProgramRun()
{
    static ReceiptCarryDown carry;
    return carry;
}

// The handlers capture this object and write to the caller's carry-down, so both must outlive any
// use of the table. An empty CONTROL table leaves the receipts credit base blank.
ReceiptLineRules::ReceiptLineRules(
    TQZDM& module, TtbTable& lines, const QDate& batchDate, ReceiptCarryDown& carry)
    : lines_(lines)
    , batchDate_(batchDate)
    , carry_(carry)
    , lookups_(module.KQDATA)
{
    TtbTable control(&module.KQDATA);
    OpenTableOn(control, "control");
    receiptsCredit_ = control.IsEmpty() ? QString() : text(control, "receiptscredit").trimmed();
    attach();
}

void ReceiptLineRules::attach()
{
    lines_.PrepareFields();
    lines_.OnNewRecord = [this](TDataSet& line) {
        fieldOf(line, "trantype").SetAsInteger(1);
        fieldOf(line, "inttransfer").SetAsInteger(0);
        setText(line, "location", CtlDefaultLocation);
        fieldOf(line, "date").SetAsDate(batchDate_);
        set(line, "convfact", 1);
        set(line, "markup", 0);
        // Runs after the defaults above, so a carried location or date replaces the default one. A
        // column switched on before any line was stored has no valid value yet and is skipped.
        for (int column = 0; column < ReceiptCarryDown::ColumnCount; ++column)
            if (carry_.on[column] && carry_.values[column].isValid())
                fieldOf(line, ReceiptCarryDown::FieldOf(ReceiptCarryDown::Column(column)))
                    .SetValue(carry_.values[column]);
    };
    // Opening a stored line for editing switches the shared WIP mode to that line's own kind, and
    // the mode stays that way for the lines that follow.
    lines_.AfterEdit
        = [this](TDataSet& line) { carry_.wipMode = fieldOf(line, "inttransfer").AsInteger() == 1; };
    fieldOf(lines_, "itemcode").OnValidate = [this](TField& item) {
        if (!lookups_.FindItem(item.AsString()))
            throw Exception(QStringLiteral("Item code is not valid."));
    };
    fieldOf(lines_, "itemcode").OnChange = [this](TField& item) {
        if (!lookups_.FindItem(item.AsString()))
            return;
        const QString unit = text(lookups_.Items, "stockinguom");
        const double lastCost = number(lookups_.Items, "mostrecentcost");
        setText(lines_, "receivingunit", IsBlank(unit) ? QStringLiteral("each") : unit);
        set(lines_, "unitprice", lastCost);
        // Passing false replaces accounts already on the line, because those belonged to the item
        // chosen before.
        DefaultAccounts(false);
    };
    fieldOf(lines_, "location").OnValidate
        = [this](TField& location) { lookups_.CheckLocation(location.AsString()); };
    // Without an item there is no stock account to look up, so a location entered first waits for
    // the item's own handler to fill the accounts.
    fieldOf(lines_, "location").OnChange = [this](TField&) {
        if (!IsBlank(text(lines_, "itemcode")))
            DefaultAccounts(false);
    };
    fieldOf(lines_, "receivingunit").OnValidate = [this](TField& unit) {
        const QString code = unit.AsString().trimmed();
        if (!lookups_.Units.FindKey({ text(lines_, "itemcode").trimmed(), code }))
            throw Exception(QStringLiteral("Invalid unit of measure - ") + code);
    };
    fieldOf(lines_, "receivingunit").OnChange = [this](TField& unit) {
        const QString item = text(lines_, "itemcode").trimmed();
        const QString code = unit.AsString().trimmed();
        lookups_.Units.SetRange({ item, code }, { item, code });
        // The factor is taken over when exactly one row matches item and unit; otherwise the line
        // keeps the factor it had. A stored factor of 0 counts as 1, so that it cannot wipe out
        // the stock quantity.
        if (lookups_.Units.RecordCount() == 1) {
            const double factor = number(lookups_.Units, "conversionfactor");
            set(lines_, "convfact", factor == 0 ? 1 : factor);
        }
        // The range must be lifted again, since the unit check searches the same table for other
        // items and units.
        lookups_.Units.CancelRange();
        set(lines_, "stockqty", number(lines_, "recqty") * number(lines_, "convfact"));
    };
    fieldOf(lines_, "recqty").OnValidate = [](TField& quantity) {
        if (quantity.AsFloat() < 0)
            throw Exception(QStringLiteral("Receipt quantity can not be negative."));
    };
    fieldOf(lines_, "recqty").OnChange = [this](TField& quantity) {
        if (number(lines_, "convfact") == 0)
            set(lines_, "convfact", 1);
        set(lines_, "stockqty", quantity.AsFloat() * number(lines_, "convfact"));
    };
    // The unit price is per stocking unit: 3 boxes of 12 at 2.50 give a stock quantity of 36 and
    // an amount of 90. A new quantity or factor reaches the amount through the stock quantity it
    // sets.
    for (const char* name : { "stockqty", "unitprice" })
        fieldOf(lines_, name).OnChange = [this](TField&) {
            set(lines_, "amount",
                number(lines_, "recqty") * number(lines_, "convfact") * number(lines_, "unitprice"));
        };
    for (const char* name : { "unitcost", "markup" })
        fieldOf(lines_, name).OnChange = [this](TField&) { wipRate(); };
    fieldOf(lines_, "vendor").OnValidate = [](TField& vendor) {
        const QString typed = vendor.AsString();
        if (!IsBlank(typed) && !HostVendorAsTypedOrFormatted(typed))
            throw Exception(QStringLiteral("Supplier ") + typed.trimmed() + QStringLiteral(" not set up."));
    };
    fieldOf(lines_, "vendor").OnChange = [](TField& vendor) {
        const QString typed = vendor.AsString();
        if (IsBlank(typed))
            return;
        // The check accepts a vendor as typed or as formatted; this stores the form that was
        // found. The comparison keeps the assignment from repeating itself once the field holds
        // that form.
        if (const std::optional<QString> found = HostVendorAsTypedOrFormatted(typed);
            found && *found != typed)
            vendor.SetAsString(*found);
    };
    AttachLineAccountRules(lines_, false);
    lines_.BeforePost = [this](TDataSet&) { beforePost(); };
}

// In WIP mode the unit price follows the internal cost: a unit cost of 10 with a mark-up of 25
// gives 12.50, which in turn updates the amount. Outside that mode the unit price is left alone.
void ReceiptLineRules::wipRate()
{
    if (carry_.wipMode)
        set(lines_, "unitprice", number(lines_, "unitcost") * (1 + number(lines_, "markup") / 100));
}

// The two accounts are decided separately: with onlyBlank, a given debit account is kept while a
// blank credit account beside it is still filled.
void ReceiptLineRules::DefaultAccounts(bool onlyBlank)
{
    const QString item = text(lines_, "itemcode");
    const QString location = text(lines_, "location").trimmed();
    if (!onlyBlank || IsBlank(text(lines_, "debitac")))
        setText(lines_, "debitac", PrefixBalanceSheetAccount(accounts_.StockAccountOf(item, location)));
    if (onlyBlank && !IsBlank(text(lines_, "creditac")))
        return;
    // An unknown location gives an empty prefix, and the credit base is then used without one. The
    // account is formatted before the ledger is asked, because the existence check works on the
    // key form.
    const QString prefix
        = lookups_.Locations.FindKey({ location }) ? text(lookups_.Locations, "prefix").trimmed() : QString();
    const QString credit = FormatGLAccount(PrefixBalanceSheetAccount(prefix + receiptsCredit_));
    setText(lines_, "creditac", HostGLAccountExists(credit) ? credit : SuspenseAccount);
}

// The checks come first, so a refused line gets no derived values. A negative quantity is already
// refused by the field's own check, which leaves zero to be caught here.
void ReceiptLineRules::beforePost()
{
    if (IsBlank(text(lines_, "location")))
        throw Exception(QStringLiteral("Location cannot be blank!"));
    if (number(lines_, "recqty") == 0)
        throw Exception(QStringLiteral("Quantity cannot be Zero"));
    if (number(lines_, "amount") == 0)
        throw Exception(QStringLiteral("Receipt value cannot be Zero"));
    if (IsBlank(text(lines_, "itemcode")))
        throw Exception(QStringLiteral("Item cannot be Blank"));
    // The stored flag follows the line's figures and not the current WIP mode: a unit cost of 10
    // without mark-up already makes the line internal. Posting copies the flag to the stock
    // transaction.
    const bool internal = number(lines_, "markup") != 0 || number(lines_, "unitcost") != 0;
    fieldOf(lines_, "inttransfer").SetAsInteger(internal ? 1 : 0);
    DefaultAccounts(true);
    // The intercompany accounts are derived from the final debit and credit accounts, so this has
    // to follow the defaults.
    if (!IsBlank(text(lines_, "debitac")))
        SetIntercompanyAccounts(lines_, accounts_, IssueAccountForm::BalanceSheetPrefixed);
    // Done last, so that a line refused above leaves the remembered values as they were. Columns
    // that are switched off are remembered too, so switching one on takes effect with the next new
    // line.
    for (int column = 0; column < ReceiptCarryDown::ColumnCount; ++column)
        carry_.values[column]
            = fieldOf(lines_, ReceiptCarryDown::FieldOf(ReceiptCarryDown::Column(column))).Value();
}

}
