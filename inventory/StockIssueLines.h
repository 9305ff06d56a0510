#pragma once
// The rules of a stock issue line (ICISSUE): how an item chosen on the line
// prices it, how its values follow quantity, unit cost, conversion factor and
// marked-up rate, which ledger accounts it is charged to, what a line left
// for posting must hold, and the pending LIFO/FIFO quantity its item location
// carries while it exists. Every writer of issue lines uses them on its own
// ICISSUE data set, whose current record is the line; the batch and the
// window around them belong to the caller.
//
// Items, item locations and job price lists are read through the central
// data module (QZDM); the account rules through the host ledger modules.
// Errors of the record manager reach the caller.

#include <utility>

#include <QHash>
#include <QString>

class TDataSet;

namespace inventory {

// The stock accounts and balancing prefixes (with their intercompany
// accounts) a run has met, so that a run of many lines on few items and
// accounts asks the ledger once for each. Lives for one run: the ledger may
// change after it.
class IssueAccountMemo final {
public:
    struct Facts {
        QString prefix, payable, receivable;
    };
    const Facts& PrefixOf(const QString& account);
    const QString& StockAccountOf(const QString& item, const QString& location);
    // FormatGLAccount of account: a run stores the same few accounts on
    // every line.
    const QString& FormattedAccountOf(const QString& account);

private:
    QHash<QString, Facts> prefixes_;
    QHash<std::pair<QString, QString>, QString> stockAccounts_;
    QHash<QString, QString> formatted_;
};

// When the location's figures give the average cost behind an issue line's
// extended cost: both quantity and value on hand above 0 (the requisitions'
// issue run and the issue import), or both not zero (the issue entry window).
enum class AverageCostForm { BothAboveZero, BothNonZero };

// The item-master facts and item-location figures a run's pricing has met,
// so that a run of many lines on few items reads each item and location once
// instead of four times a line. Lives for one run whose lines do not change
// the items' costs nor the locations' quantity and value on hand.
class IssuePricingMemo final {
public:
    struct Item {
        bool found = false;
        int method = 0;
        double standardCost = 0, lastCost = 0;
        QString description, unit;
    };
    struct Location {
        bool found = false;
        double quantity = 0, value = 0;
    };
    const Item& ItemOf(const QString& item);
    const Location& LocationOf(const QString& item, const QString& location);

    // The unit cost choosing item prices a line at location with
    // (IssueItemChosen's); 0 for an item not on file.
    double UnitCostOf(const QString& item, const QString& location);
    // The rate behind a line's extended cost (RecalcIssueValues'): the
    // location average in form, else the item's standard cost for method 2
    // or its most recent cost; 0 for an item not on file without an average.
    double CostRateOf(const QString& item, const QString& location, AverageCostForm form);

private:
    QHash<QString, Item> items_;
    QHash<std::pair<QString, QString>, Location> locations_;
};

// The average cost of the item at the location: value on hand over quantity
// on hand when the figures fit form, else 0.
double LocationAverageCost(
    const QString& item, const QString& location, AverageCostForm form = AverageCostForm::BothAboveZero);

// The unit cost a line of item (an ITMMASTR record) takes: the standard
// cost for costing method 2, the most recent cost for 5, else average when it
// is not 0, else the most recent cost.
double UnitCostByMethod(const TDataSet& item, double average);

// A non-blank item was chosen: unit cost by the item's costing method
// (standard cost for 2, most recent cost for 5, else the location average or,
// when that is 0, the most recent cost), the item's description, its
// stocking unit ("each" when blank) with factor 1, the job's price list when
// the line has a job, and the credit account cleared (filled on store).
// memo, when given, answers the item and location reads.
void IssueItemChosen(TDataSet& issue, IssuePricingMemo* memo = nullptr);

// Issue value (factor x quantity x marked-up rate, or unit cost when there is
// no mark-up) and extended cost (factor x quantity x the location average in
// the caller's form, else standard cost for method 2, else most recent cost),
// four decimals, written only when they change. A factor of 0 becomes 1.
void RecalcIssueValues(TDataSet& issue, AverageCostForm form, IssuePricingMemo* memo = nullptr);

// Fills blank debit and credit accounts (job cost account, equipment account,
// the item's stock account at the location) and the intercompany accounts
// when debit and credit belong to different balancing prefixes.
// memo, when given, keeps the accounts and prefixes met so far.
// The entry window puts the balancing-level prefix in front of balance-sheet
// accounts it fills; the requisitions' run and the import take them as formatted.
enum class IssueAccountForm { Formatted, BalanceSheetPrefixed };
void SetIssueAccounts(
    TDataSet& issue, IssueAccountMemo* memo = nullptr, IssueAccountForm form = IssueAccountForm::Formatted);

// The issue price of item on price list (ICPRICELIST); 0 when either is blank
// or the list has no price for the item.
double IssuePriceListRate(const QString& priceList, const QString& item);

// The intercompany accounts of an issue, transfer or receipt line (fields
// debitac, creditac, icdebitac, iccreditac): with GL prefixes and a credit
// account given, empty when debit and credit share a balancing prefix, else
// the credit prefix + the debit prefix's receivable account and the debit
// prefix + its payable account (SuspenseAccount for a blank one), in form.
void SetIntercompanyAccounts(TDataSet& line, IssueAccountMemo& memo, IssueAccountForm form);

// Refuses (Exception naming what is missing) a line that posting could not
// take: no item, no location, quantity 0, no debit or no credit account.
void CheckIssueLineForPosting(TDataSet& issue);

// Adds sign x quantity x factor (stocking units) to the pending LIFO/FIFO
// quantity of the line's item location, for items costed LIFO (3) or FIFO (4)
// that have a row there. memo, when given, answers the item's costing
// method (the item location is read only for LIFO and FIFO items).
void AdjustLifoFifoPending(TDataSet& issue, int sign, IssuePricingMemo* memo = nullptr);

}
