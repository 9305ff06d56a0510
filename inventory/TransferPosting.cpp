#include "inventory/TransferPosting.h"

#include <QDate>

#include "data/FolderSettings.h"
#include "data/LockHandler.h"
#include "data/Money.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "inventory/CostLayers.h"
#include "inventory/StockBatches.h"
#include "inventory/StockFigures.h"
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

    void openTransferFile(TtbTable& table, const char* file, const char* index, const char* description)
    {
        OpenTableOn(table, file, index);
        GuardRecordErrors(table, QLatin1String(file), { { file, description } });
    }

    class TransferRun final {
    public:
        TransferRun(TQZDM& module, int batch)
            : module_(module)
            , batch_(batch)
            , figures_(module)
            , batches_(&module.KQDATA)
            , lines_(&module.KQDATA)
            , items_(&module.KQDATA)
            , pending_(&module.KQDATA)
            , trans_(&module.KQDATA)
            , layers_(&module.KQDATA)
        {
            openTransferFile(batches_, "ictfrsbtch", "batchno", "transfer batch");
            openTransferFile(lines_, "ictfrs", "batch", "transfer line");
            openTransferFile(items_, "itmmastr", "itemcode", "item");
            openTransferFile(pending_, "itemlocs", "itemcode;location", "item location");
            openTransferFile(trans_, "ictrans", "counter", "item transaction");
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
            if (stocked) {
                if (CostedByLayers(method))
                    layerCost(method, receiving, quantity);
                const double cost = number(lines_, "extendedcost");
                figures_.MoveAtLocation(item, shipping, -quantity, -cost);
                figures_.MoveAtLocation(item, receiving, quantity, cost);
            }
            appendIn(item, shipping, receiving, quantity);
            if (CostedByLayers(method))
                takePending(item, shipping, quantity);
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

        void appendIn(const QString& item, const QString& shipping, const QString& receiving, double quantity)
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
            set(trans_, "cost", number(lines_, "extendedcost"));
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
        void layerCost(int method, const QString& receiving, double quantity)
        {
            double total = 0;
            if (quantity > 0)
                total = ConsumeCostLayers(
                    module_, layers_, trans_, LayerOrderOf(method), CostLayerOptions::Transfer(receiving))
                            .valueDrawn;
            else {
                trans_.Edit();
                set(trans_, "cost", 0);
                trans_.Post();
            }
            lines_.Edit();
            set(lines_, "extendedcost", RoundCurrency(total));
            lines_.Post();
        }

        void takePending(const QString& item, const QString& shipping, double quantity)
        {
            if (!pending_.FindKey({ item, shipping }))
                return;
            pending_.Edit();
            fieldaccess::add(pending_, "lifofifopending", -quantity);
            pending_.Post();
        }

        TQZDM& module_;
        const int batch_;
        QDate accountingDate_;
        StockFigures figures_;
        TtbTable batches_, lines_, items_, pending_, trans_, layers_;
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
