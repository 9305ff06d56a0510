#include "inventory/TransferPosting.h"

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


    class TransferRun final {
    public:
        TransferRun(TQZDM& module, int batch)
            : module_(module)
            , batch_(batch)
            , batches_(&module.KQDATA)
            , lines_(&module.KQDATA)
            , items_(&module.KQDATA)
            , stock_(&module.KQDATA)
            , trans_(&module.KQDATA)
            , layers_(&module.KQDATA)
        {
            OpenPostingTable(batches_, "ictfrsbtch", "batchno", "transfer batch");
            OpenPostingTable(lines_, "ictfrs", "batch", "transfer line");
            OpenPostingTable(items_, "itmmastr", "itemcode", "item");
            OpenPostingTable(stock_, "itemlocs", "itemcode;location", "item location");
            OpenPostingTable(trans_, "ictrans", "counter", "item transaction");
            OpenLayerTable(layers_);
            GuardRecordErrors(layers_, QStringLiteral("icvtrans"), { { "icvtrans", "cost layer" } });
        }

        bool Run()
        {
            if (!batches_.FindKey({ batch_ }))
                throw Exception(QStringLiteral("Transfer batch %1 not found.").arg(batch_));
            lines_.SetRange({ batch_ }, { batch_ });
            if (lines_.Eof())
                return false;
            accountingDate_ = fieldOf(batches_, "AccountingDate").AsDate();
            while (!lines_.Eof())
                postLine();
            lines_.CancelRange();
            layerNumbers_.Store();
            batches_.Edit();
            fieldOf(batches_, "status").SetAsInteger(BatchPosted);
            batches_.Post();
            return true;
        }

    private:
        void postLine()
        {
            const QString item = text(lines_, "itemcode").trimmed();
            const QString shipping = text(lines_, "location").trimmed();
            const QString receiving = text(lines_, "reclocation").trimmed();
            const double factor = number(lines_, "conversionfactor") == 0 ? 1 : number(lines_, "conversionfactor");
            const double quantity = number(lines_, "quantity") * factor;
            if (!items_.FindKey({ item }))
                throw Exception(QStringLiteral("Item ") + item + QStringLiteral(" not found."));
            const int method = fieldOf(items_, "costingmethod").AsInteger();
            const bool stocked = !fieldOf(items_, "nonstockitem").AsBoolean();

            appendOut(item, shipping, receiving, quantity);
            double cost = number(lines_, "extendedcost");
            if (stocked) {
                if (CostedByLayers(method))
                    cost = layerCost(method, receiving, quantity);
                moveStock(item, shipping, -quantity, -cost, CostedByLayers(method) ? -quantity : 0);
                moveStock(item, receiving, quantity, cost, 0);
            } else if (CostedByLayers(method)) {
                moveStock(item, shipping, 0, 0, -quantity);
            }
            appendIn(item, shipping, receiving, quantity, cost);
            lines_.Delete();
        }

        void appendOut(const QString& item, const QString& shipping, const QString& receiving, double quantity)
        {
            trans_.Append();
            fieldOf(trans_, "transactiontype").SetAsInteger(int(StockTransactionType::TransferOut));
            setText(trans_, "referenceno", text(lines_, "transferrefno"));
            fieldOf(trans_, "date").SetAsDate(fieldOf(lines_, "TfrDate").AsDate());
            fieldOf(trans_, "accountingdate").SetAsDate(accountingDate_);
            fieldOf(trans_, "batch").SetAsInteger(batch_);
            setText(trans_, "itemcode", item);
            set(trans_, "quantity", -quantity);
            set(trans_, "cost", -number(lines_, "extendedcost"));
            setText(trans_, "location", shipping);
            setText(trans_, "receivinglocation", receiving);
            for (const char* account : { "debitac", "creditac", "icdebitac", "iccreditac" })
                setText(trans_, account, text(lines_, account));
            set(trans_, "markuprate", number(lines_, "markuprate"));
            stamp();
            trans_.Post();
        }

        void appendIn(
            const QString& item, const QString& shipping, const QString& receiving, double quantity, double cost)
        {
            trans_.Append();
            fieldOf(trans_, "transactiontype").SetAsInteger(int(StockTransactionType::TransferIn));
            setText(trans_, "referenceno", text(lines_, "transferrefno"));
            const QDate transferDate = fieldOf(lines_, "TfrDate").AsDate();
            fieldOf(trans_, "date").SetAsDate(transferDate);
            // The stock arrives on the day it was sent, whatever period the batch books.
            fieldOf(trans_, "accountingdate").SetAsDate(transferDate);
            setText(trans_, "itemcode", item);
            set(trans_, "quantity", quantity);
            set(trans_, "cost", cost);
            setText(trans_, "location", receiving);
            setText(trans_, "receivinglocation", shipping);
            const QString note = text(lines_, "note");
            if (!note.trimmed().isEmpty())
                setText(trans_, "ictrannote", note);
            stamp();
            trans_.Post();
        }

        void stamp()
        {
            fieldOf(trans_, "datestamp").SetAsDate(QDate::currentDate());
            setText(trans_, "operator", UserID);
            setText(trans_, "kqupdate", UnsentFlag());
        }

        // The out row just stored is costed from the layers taken; each one
        // opens again at the receiving location. Nothing to take, nothing
        // costed: a transfer never brings stock back to its shipping location.
        // The line's cost follows, but the line goes with the posting, so it
        // is not stored.
        double layerCost(int method, const QString& receiving, double quantity)
        {
            if (quantity > 0) {
                CostLayerOptions options = CostLayerOptions::Transfer(receiving);
                options.numbers = &layerNumbers_;
                return RoundCurrency(
                    ConsumeCostLayers(module_, layers_, trans_, LayerOrderOf(method), options).valueDrawn);
            }
            trans_.Edit();
            set(trans_, "cost", 0);
            trans_.Post();
            return 0;
        }

        // Quantity and value on hand of the item at location (a row made
        // when there is none), and the pending quantity a LIFO or FIFO line
        // held there, in one write.
        void moveStock(const QString& item, const QString& location, double quantity, double value, double pending)
        {
            if (stock_.FindKey({ item, location })) {
                stock_.Edit();
            } else {
                // Pending quantity only ever stands on a row that exists.
                if (quantity == 0 && value == 0)
                    return;
                stock_.Append();
                setText(stock_, "itemcode", item);
                setText(stock_, "location", location);
            }
            if (quantity != 0)
                fieldaccess::add(stock_, "qtyonhand", quantity);
            if (value != 0)
                set(stock_, "valueonhand", RoundCurrency(number(stock_, "valueonhand") + value));
            if (pending != 0)
                fieldaccess::add(stock_, "lifofifopending", pending);
            stock_.Post();
        }

        TQZDM& module_;
        const int batch_;
        QDate accountingDate_;
        LayerNumbers layerNumbers_ { module_ };
        TtbTable batches_, lines_, items_, stock_, trans_, layers_;
    };

}

bool PostTransferBatch(TQZDM& module, int batch)
{
    TransactionGuard transaction(module.KQDATA);
    if (!TransferRun(module, batch).Run())
        return false;
    transaction.Commit();
    return true;
}

}
