/*
 * Posts one batch of stock receipts inside a single database transaction. Each line updates its
 * item, raises the stock at its location unless it is a non-stock item, is written as a stock
 * transaction, opens a cost layer when the item is costed by layers, and is then deleted. When no
 * line is left the batch is marked posted. The steps share one set of open tables and rely on
 * their current records, so their order matters.
 */
#include "inventory/StockReceiptPosting.h"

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

    // Holds the open tables and the dates for posting one batch. The line being posted is the
    // current record of the Lines table, which the private steps read directly.
    class ReceiptRun final {
    public:
        ReceiptRun(TQZDM& module, int batch)
            : module_(module)
            , batch_(batch)
            , tables_(module.KQDATA, "icreceiptsbtch", "icrecpt")
        {
        }

        void Run()
        {
            if (!tables_.Batches.FindKey({ batch_ }))
                throw Exception(QStringLiteral("Receipt batch %1 not found.").arg(batch_));
            // The status is checked before anything is written, so a batch that is refused here
            // keeps all its lines.
            RefuseBatchTakenElsewhere(
                fieldOf(tables_.Batches, "status").AsInteger(), QStringLiteral("Stock receipt batch %1").arg(batch_));
            accountingDate_ = fieldOf(tables_.Batches, "AccountingDate").AsDate();
            tables_.Lines.SetRange({ batch_ }, { batch_ });
            // There is no step to the next record here: postLine deletes the line it has posted,
            // which brings up the next one, and the loop ends when the batch's range is empty.
            while (!tables_.Lines.Eof())
                postLine();
            tables_.Lines.CancelRange();
            tables_.Batches.Edit();
            fieldOf(tables_.Batches, "status").SetAsInteger(BatchPosted);
            tables_.Batches.Post();
        }

    private:
        void postLine()
        {
            const QString item = text(tables_.Lines, "itemcode").trimmed();
            const QString location = text(tables_.Lines, "location").trimmed();
            const QDate received = fieldOf(tables_.Lines, "date").AsDate();
            const double quantity = number(tables_.Lines, "stockqty");
            const double amount = number(tables_.Lines, "amount");
            const bool found = tables_.Items.FindKey({ item });
            // An item not on file counts as stocked, so it stops the run just below. A non-stock
            // item passes, but changes neither the on-hand figures nor the location.
            const bool stocked = !found || !fieldOf(tables_.Items, "nonstockitem").AsBoolean();
            if (stocked && !found)
                throw Exception(QStringLiteral("An invalid stock item exists.  Please contact support!"));
            const int method = found ? fieldOf(tables_.Items, "costingmethod").AsInteger() : 0;
            if (found) {
                // The most recent cost is per stocking unit: 36 units for 90.00 give 2.50. It and
                // the received date are kept for non-stock items as well.
                tables_.Items.Edit();
                // A line of no stock units gives no unit cost: the last one stands.
                if (quantity != 0)
                    set(tables_.Items, "mostrecentcost", amount / quantity);
                fieldOf(tables_.Items, "lastreceiveddate").SetAsDate(received);
                if (stocked) {
                    fieldaccess::add(tables_.Items, "quantityonhand", quantity);
                    fieldaccess::add(tables_.Items, "valueonhand", amount);
                    fieldOf(tables_.Items, "datestamp").SetAsDate(today_);
                }
                tables_.Items.Post();
            }
            if (stocked)
                raiseLocation(item, location, quantity, amount, received);
            // The transaction has to be posted before the layer is opened, because the layer takes
            // the counter of the transaction that is still current in Trans.
            appendTransaction(item, location, quantity, amount, received);
            if (CostedByLayers(method))
                OpenCostLayer(module_, tables_.Layers, item, location,
                    fieldOf(tables_.Trans, "counter").AsLargeInt(), received, quantity, amount,
                    LayerRounding::HalfEven);
            // Comes last because the transaction above still reads vendor, accounts and references
            // from this line.
            tables_.Lines.Delete();
        }

        // The first receipt of an item at a location creates its row; later ones add to it. The
        // value is rounded as a whole after adding, so the stored total stays a currency amount.
        void raiseLocation(const QString& item, const QString& location, double quantity, double amount,
            const QDate& received)
        {
            if (tables_.Stock.FindKey({ item, location })) {
                tables_.Stock.Edit();
            } else {
                tables_.Stock.Append();
                setText(tables_.Stock, "itemcode", item);
                setText(tables_.Stock, "location", location);
            }
            fieldaccess::add(tables_.Stock, "qtyonhand", quantity);
            set(tables_.Stock, "valueonhand", RoundCurrency(number(tables_.Stock, "valueonhand") + amount));
            fieldOf(tables_.Stock, "lastreceiveddate").SetAsDate(received);
            tables_.Stock.Post();
        }

        // Writes the lasting record of the line, which is about to be deleted. The quantity is in
        // stocking units, not in the unit received, and the cost is the amount rounded to
        // currency. The date is the line's own, while the accounting date is the batch's and so
        // the same for all its lines.
        void appendTransaction(const QString& item, const QString& location, double quantity, double amount,
            const QDate& received)
        {
            tables_.Trans.Append();
            fieldOf(tables_.Trans, "transactiontype").SetAsInteger(int(StockTransactionType::StockReceipt));
            setText(tables_.Trans, "referenceno", text(tables_.Lines, "deldoc"));
            setText(tables_.Trans, "vendor", text(tables_.Lines, "vendor"));
            fieldOf(tables_.Trans, "date").SetAsDate(received);
            setText(tables_.Trans, "invoiceno", text(tables_.Lines, "invoiceno"));
            setText(tables_.Trans, "itemcode", item);
            set(tables_.Trans, "quantity", quantity);
            set(tables_.Trans, "cost", RoundCurrency(amount));
            setText(tables_.Trans, "location", location);
            setText(tables_.Trans, "debitac", text(tables_.Lines, "debitac"));
            setText(tables_.Trans, "creditac", text(tables_.Lines, "creditac"));
            setText(tables_.Trans, "operator", UserID);
            fieldOf(tables_.Trans, "datestamp").SetAsDate(today_);
            fieldOf(tables_.Trans, "accountingdate").SetAsDate(accountingDate_);
            fieldOf(tables_.Trans, "batch").SetAsInteger(batch_);
            setText(tables_.Trans, "porderno", text(tables_.Lines, "porderno"));
            fieldOf(tables_.Trans, "internaltransfer")
                .SetAsBoolean(fieldOf(tables_.Lines, "inttransfer").AsInteger() == 1);
            set(tables_.Trans, "markup", number(tables_.Lines, "markup"));
            setText(tables_.Trans, "kqupdate", UnsentFlag());
            tables_.Trans.Post();
        }

        TQZDM& module_;
        const int batch_;
        // Set by Run from the batch before the first line is posted, as each transaction takes it.
        QDate accountingDate_;
        // One date for the whole posting, read once: each read of the clock's
        // date looks the time zone up again.
        const QDate today_ = QDate::currentDate();
        BatchPostingTables tables_;
    };

}

// Commit is reached when every line has been posted and the batch marked; an exception from any
// line passes it by and goes on to the caller, so one bad line holds back the whole batch.
void PostReceiptBatch(TQZDM& module, int batch)
{
    TransactionGuard transaction(module.KQDATA);
    ReceiptRun(module, batch).Run();
    transaction.Commit();
}

}
