/*
 * Turns the counts typed for one location into stock adjustments. PostPhysicalCount checks the
 * run, opens a transaction and hands over to Posting, whose Run ends the prepared state and then
 * walks the location's rows. CountAdjusts and CountAdjustmentOf work out a row's adjustment from
 * plain figures without touching a table; postRow books it, corrects the row and sums the item
 * again. The steps share table cursors: items_ has to be on the row's item and trans_ on the
 * transaction just appended, so their order matters.
 */
#include "inventory/PhysicalPosting.h"

#include <optional>

#include <QHash>
#include <QSet>

#include "data/FolderSettings.h"
#include "data/LockHandler.h"
#include "data/Money.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/UKQGLDM.h"
#include "inventory/CostLayers.h"
#include "inventory/StockBatches.h"
#include "inventory/StockTransactions.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"

namespace inventory {

namespace {

    using fieldaccess::fieldOf;
    using fieldaccess::number;
    using fieldaccess::set;
    using fieldaccess::text;

    // A location's count is its batch: open while the location is prepared,
    // posted once a posting ends its prepared state. locations is on the
    // location's record.
    void refuseCountTakenElsewhere(const TDataSet& locations, const QString& location)
    {
        RefuseBatchTakenElsewhere(fieldOf(locations, "physicalprep").AsBoolean() ? BatchOpen : BatchPosted,
            QStringLiteral("The count of location %1").arg(location));
    }

    // Remainders this small are what rounding left of nothing.
    double dropRemainder(double value) { return value > -0.0001 && value < 0.0001 ? 0 : value; }

    // The fields of an item-location row the posting reads and writes for
    // every row, looked up by name once.
    struct RowFields {
        explicit RowFields(const TDataSet& rows)
            : itemcode(fieldOf(rows, "itemcode"))
            , count(fieldOf(rows, "stocktakecount"))
            , newRate(fieldOf(rows, "adjustedunitrate"))
            , prepared(fieldOf(rows, "stocktakeqty"))
            , rate(fieldOf(rows, "unitrate"))
            , quantity(fieldOf(rows, "qtyonhand"))
            , value(fieldOf(rows, "valueonhand"))
            , counted(fieldOf(rows, "laststocktakedate"))
        {
        }
        // References into the table's fields, so they follow the cursor: after Next they read the
        // new row. The table has to be open before they are bound.
        TField &itemcode, &count, &newRate, &prepared, &rate, &quantity, &value, &counted;
    };

    struct TransactionFields {
        explicit TransactionFields(const TDataSet& trans)
            : type(fieldOf(trans, "transactiontype"))
            , reference(fieldOf(trans, "referenceno"))
            , date(fieldOf(trans, "date"))
            , accountingDate(fieldOf(trans, "accountingdate"))
            , itemcode(fieldOf(trans, "itemcode"))
            , description(fieldOf(trans, "description"))
            , location(fieldOf(trans, "location"))
            , debit(fieldOf(trans, "debitac"))
            , credit(fieldOf(trans, "creditac"))
            , quantity(fieldOf(trans, "quantity"))
            , cost(fieldOf(trans, "cost"))
            , stamp(fieldOf(trans, "datestamp"))
            , user(fieldOf(trans, "operator"))
            , unsent(fieldOf(trans, "kqupdate"))
        {
        }
        TField &type, &reference, &date, &accountingDate, &itemcode, &description, &location, &debit, &credit,
            &quantity, &cost, &stamp, &user, &unsent;
    };

    class Posting final {
    public:
        Posting(TQZDM& module, const PhysicalPostingRun& run)
            : module_(module)
            , run_(run)
            , today_(QDate::currentDate())
            , reference_(today_.toString(FormatSettings::ShortDateFormat()))
            , locations_(&module.KQDATA)
            , rows_(&module.KQDATA)
            , itemRows_(&module.KQDATA)
            , items_(&module.KQDATA)
            , trans_(&module.KQDATA)
            , layers_(&module.KQDATA)
        {
            OpenGuardedTable(locations_, "location", "location", "location");
            OpenGuardedTable(rows_, "itemlocs", "location;itemcode", "item location");
            // A second cursor on itemlocs, keyed by item. itemTotals ranges over an item's
            // locations with it while rows_ keeps its place in the location's range.
            OpenGuardedTable(itemRows_, "itemlocs", "itemcode", "item location");
            OpenGuardedTable(items_, "itmmastr", "itemcode", "item");
            OpenGuardedTable(trans_, "ictrans", "counter", "item transaction");
            OpenLayerTable(layers_);
            GuardRecordErrors(layers_, QStringLiteral("icvtrans"), { { "icvtrans", "cost layer" } });
            // Bound here and not in the initializer list, because the fields are looked up on
            // tables that the lines above have just opened.
            row_.emplace(rows_);
            tran_.emplace(trans_);
        }

        void Run()
        {
            const QString location = run_.location.trimmed();
            if (!locations_.FindKey({ location }))
                throw Exception(QStringLiteral("Location does not appear to exist"));
            // Has to come before physicalprep is cleared below: the check reads that flag, and
            // clearing it first would make this run look like one already posted.
            refuseCountTakenElsewhere(locations_, location);
            // One credit account serves the whole run. It is checked against the host's accounts
            // when a transaction is appended, so a location without adjustments posts even if the
            // account is unknown.
            creditAccount_ = FormatGLAccount(PrefixBalanceSheetAccount(
                text(locations_, "prefix").trimmed() + run_.adjustmentAccount.trimmed()));
            locations_.Edit();
            fieldOf(locations_, "physicalprep").SetAsBoolean(false);
            locations_.Post();

            rows_.SetRange({ location }, { location });
            const int total = run_.progress ? rows_.RecordCount() : 0;
            int done = 0;
            // postRow changes neither location nor itemcode, the key this walk is ordered by, so
            // posting a row does not move it within the range.
            for (; !rows_.Eof(); rows_.Next()) {
                if (run_.progress)
                    run_.progress(done++, total);
                postRow();
            }
        }

    private:
        void postRow()
        {
            const RowFields& row = *row_;
            const QString item = row.itemcode.AsString().trimmed();
            const double quantity = row.quantity.AsFloat();
            const double value = row.value.AsFloat();
            const CountedRow counted { row.count.AsString(), row.newRate.AsFloat(), row.prepared.AsFloat(),
                row.rate.AsFloat(), quantity, value };
            const bool adjusted = CountAdjusts(counted);
            // The item is looked up for adjusted rows alone. A row without count or new rate
            // passes even when its item is missing and leaves items_ where it was, which is why
            // the later steps that use items_ also depend on adjusted.
            if (adjusted && !items_.FindKey({ item }))
                throw Exception(QStringLiteral("Item ") + item + QStringLiteral(" not found."));
            const int method = adjusted ? fieldOf(items_, "costingmethod").AsInteger() : 0;
            const CountAdjustment adjustment
                = CountAdjustmentOf(counted, adjusted ? number(items_, "mostrecentcost") : 0);

            rows_.Edit();
            switch (adjustment.kind) {
            case CountAdjustment::Counted:
                appendTransaction(item, adjustment, true);
                if (CostedByLayers(method))
                    ConsumeCostLayers(
                        module_, layers_, trans_, LayerOrderOf(method), CostLayerOptions::PhysicalCount(), today_);
                // The difference is added to what is on hand now instead of writing the count
                // itself, so movements since preparation survive: prepared 10, counted 8, now 7 on
                // hand gives 7 - 2 = 5.
                row.quantity.SetAsFloat(quantity + adjustment.quantity);
                // The cost is read back from the transaction row and not taken from adjustment, so
                // that the row's value moves by the amount the transaction holds after the layer
                // step.
                row.value.SetAsFloat(value + tran_->cost.AsFloat());
                row.counted.SetAsDate(run_.accountingDate);
                break;
            case CountAdjustment::CountedZero:
                appendTransaction(item, adjustment, false);
                if (CostedByLayers(method))
                    ConsumeCostLayers(module_, layers_, trans_, LayerOrderOf(method),
                        CostLayerOptions::PhysicalCountEmptying(), today_);
                // Taking the prepared quantity off can leave a trace of floating point: 0.00005
                // becomes 0 here, while 0.5 received since preparation stays.
                row.quantity.SetAsFloat(dropRemainder(quantity + adjustment.quantity));
                row.value.SetAsFloat(dropRemainder(value + tran_->cost.AsFloat()));
                row.counted.SetAsDate(run_.accountingDate);
                break;
            case CountAdjustment::Revalued:
                // The stock stays and its value moves by the change of rate: 10 on hand worth 20
                // at rate 2, with a new rate of 2.5, gives 20 - (20 - 25) = 25.
                row.value.SetAsFloat(value - (quantity * counted.rate - quantity * counted.newRate));
                row.counted.SetAsDate(run_.accountingDate);
                appendTransaction(item, adjustment, false);
                break;
            case CountAdjustment::None:
                break;
            }
            row.count.SetAsString(QString());
            row.newRate.SetAsFloat(0);
            // Posted before itemTotals, whose own cursor has to find the new figures in the table.
            rows_.Post();
            if (adjusted)
                itemTotals(item);
        }

        void checkAccount(const QString& item, const QString& account, const char* side)
        {
            if (knownAccounts_.contains(account))
                return;
            // accountExists has to be set by the caller; unlike progress, it is called without a
            // test for emptiness.
            if (run_.accountExists(account)) {
                knownAccounts_.insert(account);
                return;
            }
            throw Exception(item + QStringLiteral(" at location ") + run_.location.trimmed()
                + QStringLiteral(" created an invalid ") + QLatin1String(side)
                + QStringLiteral(" account combination ") + account
                + QStringLiteral(
                    ".\nPlease rectify the general ledger information before trying to post again."));
        }

        void appendTransaction(const QString& item, const CountAdjustment& adjustment, bool creditFirst)
        {
            const QString location = run_.location.trimmed();
            const QString debit = stockAccount(item, location);
            // creditFirst decides which account is named when both are invalid. Both are checked
            // in either case, and before Append, so a bad account leaves no half-filled
            // transaction row behind.
            if (creditFirst)
                checkAccount(item, creditAccount_, "credit");
            checkAccount(item, debit, "debit");
            if (!creditFirst)
                checkAccount(item, creditAccount_, "credit");
            const TransactionFields& tran = *tran_;
            trans_.Append();
            tran.type.SetAsInteger(int(StockTransactionType::PhysicalAdjustment));
            tran.reference.SetAsString(reference_);
            tran.date.SetAsDate(run_.accountingDate);
            tran.accountingDate.SetAsDate(run_.accountingDate);
            tran.itemcode.SetAsString(item);
            // A zero count's description has a blank before the item code.
            const QString description = adjustment.kind == CountAdjustment::CountedZero
                ? QStringLiteral("Stocktake-Item ")
                : QStringLiteral("Stocktake-Item");
            // Cut to 30 characters: the 14 of Stocktake-Item leave 16 for the item code, or 15
            // after the blank of a zero count.
            tran.description.SetAsString(QString(description + item).left(30));
            tran.location.SetAsString(location);
            // Stock is debited and the adjustment account credited for gains and losses alike; a
            // loss shows as a negative quantity and cost.
            tran.debit.SetAsString(debit);
            tran.credit.SetAsString(creditAccount_);
            tran.quantity.SetAsFloat(adjustment.quantity);
            tran.cost.SetAsFloat(adjustment.cost);
            tran.stamp.SetAsDate(today_);
            tran.user.SetAsString(UserID);
            tran.unsent.SetAsString(UnsentFlag());
            trans_.Post();
        }

        // The item's stock account at the location in key form. It follows
        // from the item's class alone, so it is worked out once per class;
        // items_ is on the item.
        QString stockAccount(const QString& item, const QString& location)
        {
            const QString itemClass = text(items_, "class").trimmed().toUpper();
            auto known = stockAccounts_.constFind(itemClass);
            if (known == stockAccounts_.constEnd())
                known = stockAccounts_.insert(
                    itemClass, FormatGLAccount(PrefixBalanceSheetAccount(ItemStockAccount(item, location))));
            return *known;
        }

        // The item's figures as the sum over all its locations.
        void itemTotals(const QString& item)
        {
            // Summed afresh from the rows instead of adding the adjustment to the old totals.
            // items_ has to be still on the item, as postRow left it.
            itemRows_.SetRange({ item }, { item });
            double quantity = 0;
            double value = 0;
            const TField& rowQuantity = fieldOf(itemRows_, "qtyonhand");
            const TField& rowValue = fieldOf(itemRows_, "valueonhand");
            for (; !itemRows_.Eof(); itemRows_.Next()) {
                quantity += rowQuantity.AsFloat();
                value += rowValue.AsFloat();
            }
            items_.Edit();
            set(items_, "quantityonhand", dropRemainder(quantity));
            set(items_, "valueonhand", dropRemainder(value));
            items_.Post();
        }

        TQZDM& module_;
        const PhysicalPostingRun& run_;
        const QDate today_;
        const QString reference_;
        QString creditAccount_;
        QSet<QString> knownAccounts_;
        // Stock accounts by item class (upper case).
        QHash<QString, QString> stockAccounts_;
        TtbTable locations_, rows_, itemRows_, items_, trans_, layers_;
        std::optional<RowFields> row_;
        std::optional<TransactionFields> tran_;
    };

}

// A typed 0 is a count and adjusts the row; blanks alone are not.
bool CountAdjusts(const CountedRow& row) { return !row.count.trimmed().isEmpty() || row.newRate != 0; }

CountAdjustment CountAdjustmentOf(const CountedRow& row, double mostRecentCost)
{
    const QString count = row.count.trimmed();
    const double P = row.prepared;
    const double R = row.rate;
    const double C = count.isEmpty() ? 0 : count.toDouble();
    // A stray value: value left on a location that holds nothing and had no rate.
    const double S = row.quantity == 0 && row.value != 0 && R == 0 ? row.value : 0;
    if (!count.isEmpty() && C != 0) {
        // The first rate that is not zero wins: the new rate, the prepared rate, then the item's
        // most recent cost.
        const double N = row.newRate != 0 ? row.newRate : (R != 0 ? R : mostRecentCost);
        // Prepared 10 at rate 2 and counted 8 gives -2 and 16 - 20 = -4. With nothing prepared, a
        // stray value of 5, 3 counted and a most recent cost of 4, the cost is 12 - 0 - 5 = 7,
        // which brings the value from 5 to 12.
        return { CountAdjustment::Counted, C - P, RoundCurrency(C * N - P * R - S) };
    }
    // Prepared 10 at rate 2 gives -10 and -20; a stray value of 5 with nothing prepared gives a
    // cost of -5, which clears it.
    if (!count.isEmpty())
        return { CountAdjustment::CountedZero, -P, RoundCurrency(-(P * R + S)) };
    // Based on what is on hand now, not on the prepared quantity: 10 on hand going from rate 2 to
    // 2.5 costs 5 and moves no stock.
    if (row.newRate != 0)
        return { CountAdjustment::Revalued, 0,
            RoundCurrency(row.quantity * row.newRate - row.quantity * R - S) };
    return {};
}

void CheckPhysicalPosting(const PhysicalPostingRun& run)
{
    if (run.location.trimmed().isEmpty())
        throw Exception(QStringLiteral("First choose a location."));
    if (!run.accountingDate.isValid())
        throw Exception(QStringLiteral("You must specify an accouting date."));
}

void RefuseCountTakenElsewhere(TtbDatabase& database, const QString& location)
{
    const QString name = location.trimmed();
    if (name.isEmpty())
        return;
    TtbTable locations(&database);
    locations.SetTableName(QStringLiteral("location"));
    locations.SetIndexFieldNames(QStringLiteral("location"));
    locations.Open();
    if (locations.FindKey({ name }))
        refuseCountTakenElsewhere(locations, name);
}

void PostPhysicalCount(TQZDM& module, const PhysicalPostingRun& run)
{
    CheckPhysicalPosting(run);
    // The guard is opened before Posting opens its tables, and Posting is a temporary, gone before
    // Commit. When Run throws, Commit is not reached.
    TransactionGuard transaction(module.KQDATA);
    Posting(module, run).Run();
    transaction.Commit();
}

bool HostGLAccountExists(const QString& account)
{
    // Without the general ledger module no account is found, so a posting that uses this test
    // stops at its first transaction.
    if (KQGLDM == nullptr)
        return false;
    TtbTable& accounts = KQGLDM->GLACCOUNTS;
    openIfClosed(accounts);
    return accounts.Locate(QStringLiteral("AACCT"), account, loCaseInsensitive);
}

}
