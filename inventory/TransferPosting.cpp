#include "inventory/TransferPosting.h"

#include <QDate>

#include "data/FolderSettings.h"
#include "data/Money.h"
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
            , tables_(module.KQDATA, "ictfrsbtch", "ictfrs")
        {
        }

        bool Run()
        {
            if (!tables_.Batches.FindKey({ batch_ }))
                throw Exception(QStringLiteral("Transfer batch %1 not found.").arg(batch_));
            RefuseBatchTakenElsewhere(
                fieldOf(tables_.Batches, "status").AsInteger(), QStringLiteral("Stock transfer batch %1").arg(batch_));
            tables_.Lines.SetRange({ batch_ }, { batch_ });
            if (tables_.Lines.Eof())
                return false;
            accountingDate_ = fieldOf(tables_.Batches, "AccountingDate").AsDate();
            while (!tables_.Lines.Eof())
                postLine();
            tables_.Lines.CancelRange();
            tables_.Batches.Edit();
            fieldOf(tables_.Batches, "status").SetAsInteger(BatchPosted);
            tables_.Batches.Post();
            return true;
        }

    private:
        void postLine()
        {
            const QString item = text(tables_.Lines, "itemcode").trimmed();
            const QString shipping = text(tables_.Lines, "location").trimmed();
            const QString receiving = text(tables_.Lines, "reclocation").trimmed();
            const double factor = number(tables_.Lines, "conversionfactor") == 0
                ? 1
                : number(tables_.Lines, "conversionfactor");
            const double quantity = number(tables_.Lines, "quantity") * factor;
            if (!tables_.Items.FindKey({ item }))
                throw Exception(QStringLiteral("Item ") + item + QStringLiteral(" not found."));
            const int method = fieldOf(tables_.Items, "costingmethod").AsInteger();
            const bool stocked = !fieldOf(tables_.Items, "nonstockitem").AsBoolean();

            const std::optional<double> markedUp
                = MarkedUpTransferValue(quantity, number(tables_.Lines, "markuprate"));

            appendOut(item, shipping, receiving, quantity);
            // The out row being appended is costed from the layers taken and
            // stored once by their step; each layer opens again at the
            // receiving location, or the whole quantity at the transfer
            // value. The line's cost follows, but the line goes with the
            // posting, so it is not stored.
            const double cost = TransferLineCost(
                quantity, number(tables_.Lines, "extendedcost"), stocked, method, [&] {
                    return RoundCurrency(ConsumeCostLayers(module_, tables_.Layers, tables_.Trans,
                        LayerOrderOf(method), CostLayerOptions::Transfer(receiving, markedUp), today_)
                                             .valueDrawn);
                });
            if (tables_.Trans.State() != TDataSetState::dsBrowse) {
                set(tables_.Trans, "cost", -cost);
                tables_.Trans.Post();
            }
            const double value = TransferValue(quantity, number(tables_.Lines, "markuprate"), cost);
            if (stocked) {
                moveStock(item, shipping, -quantity, -cost, CostedByLayers(method) ? -quantity : 0);
                moveStock(item, receiving, quantity, value, 0);
                if (value != cost)
                    addItemValue(value - cost);
            } else if (CostedByLayers(method)) {
                moveStock(item, shipping, 0, 0, -quantity);
            }
            appendIn(item, shipping, receiving, quantity, value);
            tables_.Lines.Delete();
        }

        // Left unstored: the layers cost it first.
        void appendOut(
            const QString& item, const QString& shipping, const QString& receiving, double quantity)
        {
            tables_.Trans.Append();
            fieldOf(tables_.Trans, "transactiontype").SetAsInteger(int(StockTransactionType::TransferOut));
            setText(tables_.Trans, "referenceno", text(tables_.Lines, "transferrefno"));
            fieldOf(tables_.Trans, "date").SetAsDate(fieldOf(tables_.Lines, "TfrDate").AsDate());
            fieldOf(tables_.Trans, "accountingdate").SetAsDate(accountingDate_);
            fieldOf(tables_.Trans, "batch").SetAsInteger(batch_);
            setText(tables_.Trans, "itemcode", item);
            set(tables_.Trans, "quantity", -quantity);
            set(tables_.Trans, "cost", -number(tables_.Lines, "extendedcost"));
            setText(tables_.Trans, "location", shipping);
            setText(tables_.Trans, "receivinglocation", receiving);
            for (const char* account : { "debitac", "creditac", "icdebitac", "iccreditac" })
                setText(tables_.Trans, account, text(tables_.Lines, account));
            set(tables_.Trans, "markuprate", number(tables_.Lines, "markuprate"));
            stamp();
        }

        void appendIn(const QString& item, const QString& shipping, const QString& receiving, double quantity,
            double cost)
        {
            tables_.Trans.Append();
            fieldOf(tables_.Trans, "transactiontype").SetAsInteger(int(StockTransactionType::TransferIn));
            setText(tables_.Trans, "referenceno", text(tables_.Lines, "transferrefno"));
            const QDate transferDate = fieldOf(tables_.Lines, "TfrDate").AsDate();
            fieldOf(tables_.Trans, "date").SetAsDate(transferDate);
            // The stock arrives on the day it was sent, whatever period the batch books.
            fieldOf(tables_.Trans, "accountingdate").SetAsDate(transferDate);
            setText(tables_.Trans, "itemcode", item);
            set(tables_.Trans, "quantity", quantity);
            set(tables_.Trans, "cost", cost);
            setText(tables_.Trans, "location", receiving);
            setText(tables_.Trans, "receivinglocation", shipping);
            const QString note = text(tables_.Lines, "note");
            if (!note.trimmed().isEmpty())
                setText(tables_.Trans, "ictrannote", note);
            stamp();
            tables_.Trans.Post();
        }

        void stamp()
        {
            fieldOf(tables_.Trans, "datestamp").SetAsDate(today_);
            setText(tables_.Trans, "operator", UserID);
            setText(tables_.Trans, "kqupdate", UnsentFlag());
        }

        // The mark-up of a sale between locations raises the item's value,
        // the sum of its locations' (Items is at the line's item).
        void addItemValue(double markup)
        {
            tables_.Items.Edit();
            set(tables_.Items, "valueonhand", RoundCurrency(number(tables_.Items, "valueonhand") + markup));
            tables_.Items.Post();
        }

        // Quantity and value on hand of the item at location (a row made
        // when there is none), and the pending quantity a LIFO or FIFO line
        // held there, in one write.
        void moveStock(
            const QString& item, const QString& location, double quantity, double value, double pending)
        {
            const bool existed = tables_.Stock.FindKey({ item, location });
            if (existed) {
                tables_.Stock.Edit();
            } else {
                if (quantity == 0 && value == 0)
                    return;
                tables_.Stock.Append();
                setText(tables_.Stock, "itemcode", item);
                setText(tables_.Stock, "location", location);
            }
            if (quantity != 0)
                fieldaccess::add(tables_.Stock, "qtyonhand", quantity);
            if (value != 0)
                set(tables_.Stock, "valueonhand",
                    RoundCurrency(number(tables_.Stock, "valueonhand") + value));
            // A line's pending quantity was added to a row that existed when
            // the line was entered; a row made here held none, so it gets none.
            if (existed && pending != 0)
                fieldaccess::add(tables_.Stock, "lifofifopending", pending);
            tables_.Stock.Post();
        }

        TQZDM& module_;
        const int batch_;
        QDate accountingDate_;
        // One date for the whole posting, read once: each read of the clock's
        // date looks the time zone up again.
        const QDate today_ = QDate::currentDate();
        BatchPostingTables tables_;
    };

}

double TransferLineCost(double quantity, double extendedCost, bool stocked, int costingMethod,
    const std::function<double()>& drawLayers)
{
    if (!stocked || !CostedByLayers(costingMethod))
        return extendedCost;
    // Nothing to take, nothing costed: a transfer never brings stock back
    // to its shipping location.
    return quantity > 0 ? drawLayers() : 0;
}

std::optional<double> MarkedUpTransferValue(double quantity, double markupRate)
{
    if (markupRate == 0)
        return std::nullopt;
    return RoundCurrency(quantity * markupRate);
}

double TransferValue(double quantity, double markupRate, double cost)
{
    return MarkedUpTransferValue(quantity, markupRate).value_or(cost);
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
