#include "inventory/StockReceiptPosting.h"

#include <QDate>

#include "data/FolderSettings.h"
#include "data/LockHandler.h"
#include "data/Money.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "inventory/CostLayers.h"
#include "inventory/PostingTables.h"
#include "inventory/StockBatches.h"
#include "inventory/StockTransactions.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"

namespace inventory {

namespace {

    using fieldaccess::fieldOf;
    using fieldaccess::number;
    using fieldaccess::set;
    using fieldaccess::setText;
    using fieldaccess::text;


    class ReceiptRun final {
    public:
        ReceiptRun(TQZDM& module, int batch)
            : module_(module)
            , batch_(batch)
            , batches_(&module.KQDATA)
            , lines_(&module.KQDATA)
            , items_(&module.KQDATA)
            , locations_(&module.KQDATA)
            , trans_(&module.KQDATA)
            , layers_(&module.KQDATA)
        {
            OpenPostingTable(batches_, "icreceiptsbtch", "batchno", "receipt batch");
            OpenPostingTable(lines_, "icrecpt", "batch", "receipt line");
            OpenPostingTable(items_, "itmmastr", "itemcode", "item");
            OpenPostingTable(locations_, "itemlocs", "itemcode;location", "item location");
            OpenPostingTable(trans_, "ictrans", "counter", "item transaction");
            OpenLayerTable(layers_);
            GuardRecordErrors(layers_, QStringLiteral("icvtrans"), { { "icvtrans", "cost layer" } });
        }

        void Run()
        {
            if (!batches_.FindKey({ batch_ }))
                throw Exception(QStringLiteral("Receipt batch %1 not found.").arg(batch_));
            accountingDate_ = fieldOf(batches_, "AccountingDate").AsDate();
            lines_.SetRange({ batch_ }, { batch_ });
            while (!lines_.Eof())
                postLine();
            lines_.CancelRange();
            layerNumbers_.Store();
            batches_.Edit();
            fieldOf(batches_, "status").SetAsInteger(BatchPosted);
            batches_.Post();
        }

    private:
        void postLine()
        {
            const QString item = text(lines_, "itemcode").trimmed();
            const QString location = text(lines_, "location").trimmed();
            const QDate received = fieldOf(lines_, "date").AsDate();
            const double quantity = number(lines_, "stockqty");
            const double amount = number(lines_, "amount");
            const bool found = items_.FindKey({ item });
            const bool stocked = !found || !fieldOf(items_, "nonstockitem").AsBoolean();
            if (stocked && !found)
                throw Exception(QStringLiteral("An invalid stock item exists.  Please contact support!"));
            const int method = found ? fieldOf(items_, "costingmethod").AsInteger() : 0;
            if (found) {
                items_.Edit();
                // A line of no stock units gives no unit cost: the last one stands.
                if (quantity != 0)
                    set(items_, "mostrecentcost", amount / quantity);
                fieldOf(items_, "lastreceiveddate").SetAsDate(received);
                if (stocked) {
                    fieldaccess::add(items_, "quantityonhand", quantity);
                    fieldaccess::add(items_, "valueonhand", amount);
                    fieldOf(items_, "datestamp").SetAsDate(QDate::currentDate());
                }
                items_.Post();
            }
            if (stocked)
                raiseLocation(item, location, quantity, amount, received);
            appendTransaction(item, location, quantity, amount, received);
            if (CostedByLayers(method))
                OpenCostLayer(module_, layers_, item, location, fieldOf(trans_, "counter").AsLargeInt(), received,
                    quantity, amount, LayerRounding::HalfEven, &layerNumbers_);
            lines_.Delete();
        }

        void raiseLocation(
            const QString& item, const QString& location, double quantity, double amount, const QDate& received)
        {
            if (locations_.FindKey({ item, location })) {
                locations_.Edit();
            } else {
                locations_.Append();
                setText(locations_, "itemcode", item);
                setText(locations_, "location", location);
            }
            fieldaccess::add(locations_, "qtyonhand", quantity);
            set(locations_, "valueonhand", RoundCurrency(number(locations_, "valueonhand") + amount));
            fieldOf(locations_, "lastreceiveddate").SetAsDate(received);
            locations_.Post();
        }

        void appendTransaction(
            const QString& item, const QString& location, double quantity, double amount, const QDate& received)
        {
            trans_.Append();
            fieldOf(trans_, "transactiontype").SetAsInteger(int(StockTransactionType::StockReceipt));
            setText(trans_, "referenceno", text(lines_, "deldoc"));
            setText(trans_, "vendor", text(lines_, "vendor"));
            fieldOf(trans_, "date").SetAsDate(received);
            setText(trans_, "invoiceno", text(lines_, "invoiceno"));
            setText(trans_, "itemcode", item);
            set(trans_, "quantity", quantity);
            set(trans_, "cost", RoundCurrency(amount));
            setText(trans_, "location", location);
            setText(trans_, "debitac", text(lines_, "debitac"));
            setText(trans_, "creditac", text(lines_, "creditac"));
            setText(trans_, "operator", UserID);
            fieldOf(trans_, "datestamp").SetAsDate(QDate::currentDate());
            fieldOf(trans_, "accountingdate").SetAsDate(accountingDate_);
            fieldOf(trans_, "batch").SetAsInteger(batch_);
            setText(trans_, "porderno", text(lines_, "porderno"));
            fieldOf(trans_, "internaltransfer").SetAsBoolean(fieldOf(lines_, "inttransfer").AsInteger() == 1);
            set(trans_, "markup", number(lines_, "markup"));
            setText(trans_, "kqupdate", UnsentFlag());
            trans_.Post();
        }

        TQZDM& module_;
        const int batch_;
        QDate accountingDate_;
        LayerNumbers layerNumbers_ { module_ };
        TtbTable batches_, lines_, items_, locations_, trans_, layers_;
    };

}

void PostReceiptBatch(TQZDM& module, int batch)
{
    TransactionGuard transaction(module.KQDATA);
    ReceiptRun(module, batch).Run();
    transaction.Commit();
}

}
