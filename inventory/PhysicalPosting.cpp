#include "inventory/PhysicalPosting.h"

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
    using fieldaccess::setText;
    using fieldaccess::text;

    // Remainders this small are what rounding left of nothing.
    double dropRemainder(double value) { return value > -0.0001 && value < 0.0001 ? 0 : value; }

    class Posting final {
    public:
        Posting(TQZDM& module, const PhysicalPostingRun& run)
            : module_(module)
            , run_(run)
            , locations_(&module.KQDATA)
            , rows_(&module.KQDATA)
            , itemRows_(&module.KQDATA)
            , items_(&module.KQDATA)
            , trans_(&module.KQDATA)
            , layers_(&module.KQDATA)
        {
            OpenGuardedTable(locations_, "location", "location", "location");
            OpenGuardedTable(rows_, "itemlocs", "location;itemcode", "item location");
            OpenGuardedTable(itemRows_, "itemlocs", "itemcode", "item location");
            OpenGuardedTable(items_, "itmmastr", "itemcode", "item");
            OpenGuardedTable(trans_, "ictrans", "counter", "item transaction");
            OpenLayerTable(layers_);
            GuardRecordErrors(layers_, QStringLiteral("icvtrans"), { { "icvtrans", "cost layer" } });
        }

        void Run()
        {
            const QString location = run_.location.trimmed();
            if (!locations_.FindKey({ location }))
                throw Exception(QStringLiteral("Location does not appear to exist"));
            creditAccount_ = FormatGLAccount(PrefixBalanceSheetAccount(
                text(locations_, "prefix").trimmed() + run_.adjustmentAccount.trimmed()));
            locations_.Edit();
            fieldOf(locations_, "physicalprep").SetAsBoolean(false);
            locations_.Post();

            rows_.SetRange({ location }, { location });
            const int total = run_.progress ? rows_.RecordCount() : 0;
            int done = 0;
            for (; !rows_.Eof(); rows_.Next()) {
                if (run_.progress)
                    run_.progress(done++, total);
                postRow();
            }
        }

    private:
        void postRow()
        {
            const QString item = text(rows_, "itemcode").trimmed();
            const QString countText = text(rows_, "stocktakecount").trimmed();
            const double typedRate = number(rows_, "adjustedunitrate");
            const bool adjusted = !countText.isEmpty() || typedRate != 0;
            if (adjusted && !items_.FindKey({ item }))
                throw Exception(QStringLiteral("Item ") + item + QStringLiteral(" not found."));
            const int method = adjusted ? fieldOf(items_, "costingmethod").AsInteger() : 0;
            const double P = number(rows_, "stocktakeqty");
            const double R = number(rows_, "unitrate");
            const double C = countText.isEmpty() ? 0 : countText.toDouble();
            const double quantity = number(rows_, "qtyonhand");
            const double value = number(rows_, "valueonhand");
            const double S = quantity == 0 && value != 0 && R == 0 ? value : 0;

            rows_.Edit();
            if (!countText.isEmpty() && C != 0) {
                const double N = typedRate != 0 ? typedRate : (R != 0 ? R : number(items_, "mostrecentcost"));
                appendTransaction(item, C - P, C * N - P * R - S, QStringLiteral("Stocktake-Item"), true);
                if (CostedByLayers(method))
                    ConsumeCostLayers(
                        module_, layers_, trans_, LayerOrderOf(method), CostLayerOptions::PhysicalCount());
                set(rows_, "qtyonhand", quantity - (P - C));
                set(rows_, "valueonhand", value + number(trans_, "cost"));
                fieldOf(rows_, "laststocktakedate").SetAsDate(run_.accountingDate);
            } else if (!countText.isEmpty()) {
                appendTransaction(item, -P, -(P * R + S), QStringLiteral("Stocktake-Item "), false);
                if (CostedByLayers(method))
                    ConsumeCostLayers(module_, layers_, trans_, LayerOrderOf(method),
                        CostLayerOptions::PhysicalCountEmptying());
                set(rows_, "qtyonhand", dropRemainder(quantity - P));
                set(rows_, "valueonhand", dropRemainder(value + number(trans_, "cost")));
                fieldOf(rows_, "laststocktakedate").SetAsDate(run_.accountingDate);
            } else if (typedRate != 0) {
                set(rows_, "valueonhand", value - (quantity * R - quantity * typedRate));
                fieldOf(rows_, "laststocktakedate").SetAsDate(run_.accountingDate);
                appendTransaction(item, 0, quantity * typedRate - quantity * R - S,
                    QStringLiteral("Stocktake-Item"), false);
            }
            setText(rows_, "stocktakecount", QString());
            set(rows_, "adjustedunitrate", 0);
            rows_.Post();
            if (adjusted)
                itemTotals(item);
        }

        void checkAccount(const QString& item, const QString& account, const char* side)
        {
            if (knownAccounts_.contains(account))
                return;
            if (!run_.accountExists(account))
                throw Exception(item + QStringLiteral(" at location ") + run_.location.trimmed()
                    + QStringLiteral(" created an invalid ") + QLatin1String(side)
                    + QStringLiteral(" account combination ") + account
                    + QStringLiteral(
                        ".\nPlease rectify the general ledger information before trying to post again."));
        }

        void appendTransaction(
            const QString& item, double quantity, double cost, const QString& description, bool creditFirst)
        {
            const QString location = run_.location.trimmed();
            const QString debit
                = FormatGLAccount(PrefixBalanceSheetAccount(ItemStockAccount(item, location)));
            if (creditFirst)
                checkAccount(item, creditAccount_, "credit");
            checkAccount(item, debit, "debit");
            if (!creditFirst)
                checkAccount(item, creditAccount_, "credit");
            trans_.Append();
            fieldOf(trans_, "transactiontype").SetAsInteger(int(StockTransactionType::PhysicalAdjustment));
            setText(trans_, "referenceno", QDate::currentDate().toString(FormatSettings::ShortDateFormat()));
            fieldOf(trans_, "date").SetAsDate(run_.accountingDate);
            fieldOf(trans_, "accountingdate").SetAsDate(run_.accountingDate);
            setText(trans_, "itemcode", item);
            setText(trans_, "description", QString(description + item).left(30));
            setText(trans_, "location", location);
            setText(trans_, "debitac", debit);
            setText(trans_, "creditac", creditAccount_);
            set(trans_, "quantity", quantity);
            set(trans_, "cost", RoundCurrency(cost));
            fieldOf(trans_, "datestamp").SetAsDate(QDate::currentDate());
            setText(trans_, "operator", UserID);
            setText(trans_, "kqupdate", UnsentFlag());
            trans_.Post();
        }

        // The item's figures as the sum over all its locations.
        void itemTotals(const QString& item)
        {
            itemRows_.SetRange({ item }, { item });
            double quantity = 0;
            double value = 0;
            for (; !itemRows_.Eof(); itemRows_.Next()) {
                quantity += number(itemRows_, "qtyonhand");
                value += number(itemRows_, "valueonhand");
            }
            items_.Edit();
            set(items_, "quantityonhand", dropRemainder(quantity));
            set(items_, "valueonhand", dropRemainder(value));
            items_.Post();
        }

        TQZDM& module_;
        const PhysicalPostingRun& run_;
        QString creditAccount_;
        QSet<QString> knownAccounts_;
        QHash<QString, QString> stockAccounts_;
        TtbTable locations_, rows_, itemRows_, items_, trans_, layers_;
    };

}

void CheckPhysicalPosting(const PhysicalPostingRun& run)
{
    if (run.location.trimmed().isEmpty())
        throw Exception(QStringLiteral("First choose a location."));
    if (!run.accountingDate.isValid())
        throw Exception(QStringLiteral("You must specify an accouting date."));
}

void PostPhysicalCount(TQZDM& module, const PhysicalPostingRun& run)
{
    CheckPhysicalPosting(run);
    TransactionGuard transaction(module.KQDATA);
    Posting(module, run).Run();
    transaction.Commit();
}

bool HostGLAccountExists(const QString& account)
{
    if (KQGLDM == nullptr)
        return false;
    TtbTable& accounts = KQGLDM->GLACCOUNTS;
    openIfClosed(accounts);
    return accounts.Locate(QStringLiteral("AACCT"), account, loCaseInsensitive);
}

}
