// The rules of a stock issue line.

#include "inventory/StockIssueLines.h"

#include <QVariantList>

#include "data/Money.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "platform/core/Errors.h"
#include "platform/db/OpenIfClosed.h"

namespace inventory {

namespace {

    // Values of the item master's `costingmethod`. Pricing singles out standard and last cost, and
    // any other value takes the average; LIFO and FIFO matter to the pending quantities in
    // AdjustLifoFifoPending.
    constexpr int standardCostMethod = 2;
    constexpr int lifoMethod = 3;
    constexpr int fifoMethod = 4;
    constexpr int lastCostMethod = 5;

    QString issueText(const TDataSet& issue, const char* field)
    {
        return issue.FieldByLatin1(field).AsString();
    }

    double issueNumber(const TDataSet& issue, const char* field)
    {
        return issue.FieldByLatin1(field).AsFloat();
    }

    // Positions the item master on the item; whether it is on file.
    bool findIssueItem(const QString& item)
    {
        TtbTable& items = QZDM->Items;
        openIfClosed(items);
        return items.Locate(QStringLiteral("itemcode"), item);
    }

    // Reads the current record of the shared item table, so findIssueItem must have just returned
    // true.
    double itemNumber(const char* field) { return QZDM->Items.FieldByName(QLatin1String(field)).AsFloat(); }

    int itemCostingMethod() { return QZDM->Items.FieldByName(QStringLiteral("costingmethod")).AsInteger(); }

    // Positions the item locations on (item, location); whether there is a row.
    bool findItemLocation(const QString& item, const QString& location)
    {
        TtbTable& locations = QZDM->ItemLocations;
        openIfClosed(locations);
        return locations.Locate(QStringLiteral("itemcode;location"), QVariantList { item, location });
    }

}

namespace {

    // A quantity of 4 worth 10 gives 2.5 in both forms. With -4 and -10 BothAboveZero gives 0, the
    // other form 2.5. Callers take 0 as "no average" and fall back on another cost.
    double averageCostOf(const IssuePricingMemo::Location& at, AverageCostForm form)
    {
        if (!at.found)
            return 0;
        const bool fits = form == AverageCostForm::BothAboveZero ? at.quantity > 0 && at.value > 0
                                                                 : at.quantity != 0 && at.value != 0;
        return fits ? at.value / at.quantity : 0;
    }

    // LIFO and FIFO items take the last branch too: the average, or the most recent cost when
    // there is none.
    double unitCostByMethod(int method, double standardCost, double lastCost, double average)
    {
        if (method == standardCostMethod)
            return standardCost;
        if (method == lastCostMethod)
            return lastCost;
        return average != 0 ? average : lastCost;
    }

}

// An item not on file is remembered as well, with found false, so it is searched for once. Later
// changes to the item go unseen while the memo lives. A remembered item does not move the shared
// item table, so callers must use the facts returned and not its current record.
const IssuePricingMemo::Item& IssuePricingMemo::ItemOf(const QString& item)
{
    if (const auto found = items_.constFind(item); found != items_.constEnd())
        return *found;
    Item facts;
    if (findIssueItem(item)) {
        const TtbTable& items = QZDM->Items;
        facts.found = true;
        facts.method = itemCostingMethod();
        facts.standardCost = itemNumber("standardcost");
        facts.lastCost = itemNumber("mostrecentcost");
        facts.description = items.FieldByName(QStringLiteral("itemdescription")).AsString();
        facts.unit = items.FieldByName(QStringLiteral("stockinguom")).AsString();
    }
    return *items_.insert(item, facts);
}

// As with ItemOf, a missing row is remembered and the figures stay as first read, so a memo must
// not outlive a change to the stock figures it serves.
const IssuePricingMemo::Location& IssuePricingMemo::LocationOf(const QString& item, const QString& location)
{
    // Keyed by the pair as given: asked for each line, no key text is made.
    const std::pair<QString, QString> key { item, location };
    if (const auto found = locations_.constFind(key); found != locations_.constEnd())
        return *found;
    Location figures;
    if (findItemLocation(item, location)) {
        const TtbTable& locations = QZDM->ItemLocations;
        figures.found = true;
        figures.quantity = locations.FieldByName(QStringLiteral("qtyonhand")).AsFloat();
        figures.value = locations.FieldByName(QStringLiteral("valueonhand")).AsFloat();
    }
    return *locations_.insert(key, figures);
}

// The price side of a line: the costing method chooses, and the average counts only when quantity
// and value are both above zero. An item not on file costs 0 even if a location row exists.
double IssuePricingMemo::UnitCostOf(const QString& item, const QString& location)
{
    const double average = averageCostOf(LocationOf(item, location), AverageCostForm::BothAboveZero);
    const Item& facts = ItemOf(item);
    return facts.found ? unitCostByMethod(facts.method, facts.standardCost, facts.lastCost, average) : 0;
}

// The cost side of a line. Unlike UnitCostOf, a nonzero average wins whatever the method, even for
// a standard cost item; the method decides only when there is no average.
double IssuePricingMemo::CostRateOf(const QString& item, const QString& location, AverageCostForm form)
{
    if (const double average = averageCostOf(LocationOf(item, location), form); average != 0)
        return average;
    const Item& facts = ItemOf(item);
    if (!facts.found)
        return 0;
    return facts.method == standardCostMethod ? facts.standardCost : facts.lastCost;
}

double LocationAverageCost(const QString& item, const QString& location, AverageCostForm form)
{
    // A memo for this one call, so the figures are read afresh.
    IssuePricingMemo once;
    return averageCostOf(once.LocationOf(item, location), form);
}

double UnitCostByMethod(const TDataSet& item, double average)
{
    const int method = item.FieldByName(QStringLiteral("costingmethod")).AsInteger();
    const double lastCost = item.FieldByName(QStringLiteral("mostrecentcost")).AsFloat();
    // The standard cost is read only for the method that uses it; for the others 0 is passed and
    // never looked at.
    const double standardCost
        = method == standardCostMethod ? item.FieldByName(QStringLiteral("standardcost")).AsFloat() : 0;
    return unitCostByMethod(method, standardCost, lastCost, average);
}

// Fills the line from its item, job and location. With a memo, many lines share their lookups;
// without one, a local memo serves this call alone. A blank item leaves the line untouched.
void IssueItemChosen(TDataSet& issue, IssuePricingMemo* memo)
{
    const QString item = issueText(issue, "itemcode");
    if (IsBlank(item))
        return;
    IssuePricingMemo ownMemo;
    IssuePricingMemo& known = memo != nullptr ? *memo : ownMemo;
    // For an item not on file this 0 stands, since only the found branch below writes a cost.
    issue.FieldByLatin1("unitcost").SetAsFloat(0);
    const double unitCost = known.UnitCostOf(item, issueText(issue, "location"));
    // A missing item is not refused here: the line keeps what it has.
    if (const IssuePricingMemo::Item& facts = known.ItemOf(item); facts.found) {
        issue.FieldByLatin1("description").SetAsString(facts.description);
        issue.FieldByLatin1("unitcost").SetAsFloat(unitCost);
        issue.FieldByLatin1("uom").SetAsString(IsBlank(facts.unit) ? QStringLiteral("each") : facts.unit);
    } else {
        issue.FieldByLatin1("uom").SetAsString(QStringLiteral("each"));
    }
    issue.FieldByLatin1("conversionfactor").SetAsFloat(1);
    if (const QString job = issueText(issue, "job"); !IsBlank(job)) {
        TtbTable& priceLists = QZDM->jobpricelist;
        openIfClosed(priceLists);
        if (priceLists.Locate(QStringLiteral("job"), job))
            issue.FieldByLatin1("pricelist")
                .SetAsString(priceLists.FieldByName(QStringLiteral("pricelist")).AsString());
    }
    // SetIssueAccounts fills only a blank credit account, so clearing it here lets the new item's
    // stock account take the old one's place.
    issue.FieldByLatin1("creditac").SetAsString(QString());
}

// Computes two amounts from the same quantity: `extendedcost` at the cost rate from stock and
// `issuevalue` at the line's own price. The factor must be nonzero first, or both would come out
// as 0.
void RecalcIssueValues(TDataSet& issue, AverageCostForm form, IssuePricingMemo* memo)
{
    TField& factorField = issue.FieldByLatin1("conversionfactor");
    if (factorField.AsFloat() == 0) {
        factorField.SetAsFloat(1);
        return; // the change of the factor runs the recalculation again
    }
    const double factor = factorField.AsFloat();
    const double quantity = issueNumber(issue, "quantity");
    const double markedUp = issueNumber(issue, "markeduprate");
    // With factor 12, quantity 2 and unit cost 1 the value is 24; a marked-up rate of 1.5 replaces
    // the unit cost and gives 36.
    const double issueValue = factor * quantity * (markedUp != 0 ? markedUp : issueNumber(issue, "unitcost"));
    const QString item = issueText(issue, "itemcode");
    IssuePricingMemo ownMemo;
    IssuePricingMemo& known = memo != nullptr ? *memo : ownMemo;
    const double costRate = known.CostRateOf(item, issueText(issue, "location"), form);
    const std::pair<const char*, double> values[]
        = { { "extendedcost", RoundCurrency(factor * quantity * costRate) },
              { "issuevalue", RoundCurrency(issueValue) } };
    // An amount that is already right is not set again, so its field sees no needless change.
    for (const auto& [field, value] : values)
        if (issueNumber(issue, field) != value)
            issue.FieldByLatin1(field).SetAsFloat(value);
}

// The two intercompany accounts are globals read straight after BalancingPrefix, so they are
// stored as they stand for this account. Later hits return them from the memo, whatever the
// globals hold by then.
const IssueAccountMemo::Facts& IssueAccountMemo::PrefixOf(const QString& account)
{
    if (const auto found = prefixes_.constFind(account); found != prefixes_.constEnd())
        return *found;
    Facts facts;
    facts.prefix = BalancingPrefix(account);
    facts.payable = IntercompanyPayableAccount;
    facts.receivable = IntercompanyReceivableAccount;
    return *prefixes_.insert(account, facts);
}

const QString& IssueAccountMemo::StockAccountOf(const QString& item, const QString& location)
{
    const std::pair<QString, QString> key { item, location };
    if (const auto found = stockAccounts_.constFind(key); found != stockAccounts_.constEnd())
        return *found;
    return *stockAccounts_.insert(key, ItemStockAccount(item, location));
}

const QString& IssueAccountMemo::FormattedAccountOf(const QString& account)
{
    if (const auto found = formatted_.constFind(account); found != formatted_.constEnd())
        return *found;
    return *formatted_.insert(account, FormatGLAccount(account));
}

// Fills only blank debit and credit accounts, so one entered by hand stays. The debit comes from
// the job or else from equipment with a cost code, the credit from the item's stock account. The
// intercompany pair comes last because it compares the two.
void SetIssueAccounts(TDataSet& issue, IssueAccountMemo* memo, IssueAccountForm form)
{
    IssueAccountMemo ownMemo;
    IssueAccountMemo& known = memo != nullptr ? *memo : ownMemo;
    const auto setAccount = [&issue, &known, form](const char* field, const QString& account) {
        issue.FieldByLatin1(field).SetAsString(form == IssueAccountForm::BalanceSheetPrefixed && !IsBlank(account)
                ? PrefixBalanceSheetAccount(account)
                : known.FormattedAccountOf(account));
    };
    const QString job = issueText(issue, "job");
    const QString equipment = issueText(issue, "equipment");
    const QString equipmentCostCode = issueText(issue, "equipcostcode");
    if (!IsBlank(job) && IsBlank(issueText(issue, "debitac")))
        setAccount("debitac",
            JobCostAccount(
                job, issueText(issue, "extra"), issueText(issue, "costcode"), issueText(issue, "category")));
    // The debit account is read again, so equipment is used only when the job left it blank; a
    // line with both is charged to the job.
    if (!IsBlank(equipment) && !IsBlank(equipmentCostCode) && IsBlank(issueText(issue, "debitac")))
        setAccount("debitac", EquipCostAccount(equipment, equipmentCostCode));
    if (IsBlank(issueText(issue, "creditac")))
        setAccount(
            "creditac", known.StockAccountOf(issueText(issue, "itemcode"), issueText(issue, "location")));
    SetIntercompanyAccounts(issue, known, form);
}

// Compares the balancing prefixes of the line's debit and credit accounts and sets or clears
// `icdebitac` and `iccreditac` to match. Both main accounts must therefore be final before the
// call.
void SetIntercompanyAccounts(TDataSet& line, IssueAccountMemo& known, IssueAccountForm form)
{
    // A field that holds the account already (a new line's blank ones) and
    // has no rules is left as it is.
    const auto setAccount = [&line, &known, form](const char* field, const QString& account) {
        TField& target = line.FieldByLatin1(field);
        const QString value = form == IssueAccountForm::BalanceSheetPrefixed && !IsBlank(account)
            ? PrefixBalanceSheetAccount(account)
            : known.FormattedAccountOf(account);
        if (!target.OnChange && !target.OnValidate && target.AsString() == value)
            return;
        target.SetAsString(value);
    };
    const QString credit = issueText(line, "creditac");
    // Without a general ledger or a credit account there is nothing to compare, and the
    // intercompany fields keep what they hold.
    if (!GLPresent || IsBlank(credit))
        return;
    // The prefix is copied, as is the debit's whole entry, so neither depends on what the memo
    // adds later.
    const QString creditPrefix = known.PrefixOf(credit).prefix;
    // The intercompany accounts are those of the debit account's prefix.
    const IssueAccountMemo::Facts debit = known.PrefixOf(issueText(line, "debitac"));
    // Within one prefix no intercompany entry is needed, and accounts left from an earlier choice
    // are cleared.
    if (creditPrefix == debit.prefix) {
        setAccount("icdebitac", QString());
        setAccount("iccreditac", QString());
        return;
    }
    const QString receivable = debit.receivable.trimmed();
    const QString payable = debit.payable.trimmed();
    // Each side pairs its own prefix with an account of the debit's entry. With credit prefix 01,
    // debit prefix 02, receivable 1300 and payable 2100, the debit is 011300 and the credit 022100
    // before formatting. A blank account sends that side to suspense.
    setAccount("icdebitac", receivable.isEmpty() ? SuspenseAccount : creditPrefix + receivable);
    setAccount("iccreditac", payable.isEmpty() ? SuspenseAccount : debit.prefix + payable);
}

// Stops at the first rule broken and changes nothing. The accounts must have been filled in
// before, by SetIssueAccounts or by hand. A negative quantity passes; only zero is refused.
void CheckIssueLineForPosting(TDataSet& issue)
{
    if (IsBlank(issueText(issue, "itemcode")))
        throw Exception(QStringLiteral("Item cannot be Blank"));
    if (IsBlank(issueText(issue, "location")))
        throw Exception(QStringLiteral("Location cannot be Blank"));
    if (issueNumber(issue, "quantity") == 0)
        throw Exception(QStringLiteral("Quantity should not be Zero"));
    if (IsBlank(issueText(issue, "debitac")))
        throw Exception(QStringLiteral("Debit Account cannot be blank.\nYou must select either a job or an "
                                       "equipment code or a GL account."));
    if (IsBlank(issueText(issue, "creditac")))
        throw Exception(
            QStringLiteral("Credit account cannot be blank.\nSome of the setup information for this "
                           "item may be incorrect.\nPlease rectify before attempting to enter further "
                           "issues."));
}

// Returns 0 for a blank code and for an item not on the list, so a caller cannot tell these from a
// listed price of 0. It uses a table of its own and leaves shared tables where they are.
double IssuePriceListRate(const QString& priceList, const QString& item)
{
    if (IsBlank(priceList) || IsBlank(item))
        return 0;
    TtbTable prices(&QZDM->KQDATA);
    prices.SetTableName(QStringLiteral("icpricelist"));
    prices.SetIndexFieldNames(QStringLiteral("pricelistcode;itemcode"));
    prices.Open();
    if (!prices.FindKey({ priceList.trimmed(), item.trimmed() }))
        return 0;
    return prices.FieldByName(QStringLiteral("price")).AsFloat();
}

// Adds the line's quantity to the pending figure of its item location, or takes it back, depending
// on sign. Blank or unknown items, other costing methods and a missing location row are passed
// over silently.
void AdjustLifoFifoPending(TDataSet& issue, int sign, IssuePricingMemo* memo)
{
    const QString item = issueText(issue, "itemcode");
    if (IsBlank(item))
        return;
    int method = 0;
    if (memo != nullptr) {
        const IssuePricingMemo::Item& facts = memo->ItemOf(item);
        if (!facts.found)
            return;
        method = facts.method;
    } else {
        if (!findIssueItem(item))
            return;
        method = itemCostingMethod();
    }
    if (method != lifoMethod && method != fifoMethod)
        return;
    // Searched directly even when a memo is given: the edit below needs the row to be the table's
    // current record, which a remembered figure would not ensure.
    if (!findItemLocation(item, issueText(issue, "location")))
        return;
    double factor = issueNumber(issue, "conversionfactor");
    if (factor == 0)
        factor = 1;
    TtbTable& locations = QZDM->ItemLocations;
    TField& pending = locations.FieldByName(QStringLiteral("lifofifopending"));
    locations.Edit();
    // A quantity of 5 with factor 12 adds 60 when sign is 1 and removes 60 when it is -1. To undo
    // a line, the call needs the same quantity, factor, item and location as before.
    pending.SetAsFloat(pending.AsFloat() + sign * issueNumber(issue, "quantity") * factor);
    locations.Post();
}

}
