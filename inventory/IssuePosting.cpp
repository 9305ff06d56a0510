/*
 * Posting turns each line of a stock issue batch into an item transaction, lowers what its item
 * and location have on hand and deletes the line; a line that fails stays in the batch with a
 * note. IssuePosting::Post hands the batch to BatchPosting, which works in one transaction with a
 * mark per line, and settles the work order costs only after the commit. The lines carry positive
 * issues, the transactions negative ones, and the figure functions turn the signs. Reserving is a
 * separate, all-or-nothing step that moves a batch between Open and Reserved and touches only
 * reserved quantities.
 */
#include "inventory/IssuePosting.h"

#include <optional>
#include <utility>
#include <vector>

#include <QDateTime>

#include "data/FolderSettings.h"
#include "data/LockHandler.h"
#include "data/Money.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/OwedWorkOrderCosts.h"
#include "inventory/CostLayers.h"
#include "inventory/StockBatches.h"
#include "inventory/StockTransactions.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

namespace inventory {

namespace {

    using fieldaccess::fieldOf;
    using fieldaccess::number;
    using fieldaccess::set;
    using fieldaccess::setText;
    using fieldaccess::text;

    QString issueBatchName(int batch) { return QStringLiteral("Stock issue batch %1").arg(batch); }

    // Reserving takes an Open batch, unreserving a Reserved one; any other
    // stored status means another workstation got there first.
    void refuseReservationTakenElsewhere(int storedStatus, int batch, int sign)
    {
        RefuseBatchTakenElsewhere(storedStatus, issueBatchName(batch));
        if (storedStatus == (sign > 0 ? BatchOpen : BatchReserved))
            return;
        // When reserving, a stored Reserved status reads "already reserved"; when unreserving, a
        // stored Open one falls through to "already unreserved".
        const QString done = storedStatus == BatchPartiallyPosted ? QStringLiteral("partially posted")
            : storedStatus == BatchReserved                         ? QStringLiteral("already reserved")
                                                                    : QStringLiteral("already unreserved");
        throw BatchTakenElsewhere(issueBatchName(batch) + QStringLiteral(" was ") + done
            + QStringLiteral(" at another workstation."));
    }

    // Values of an item's costingmethod for which IssueCostFromExtended takes the cost from
    // extendedcost instead of issuevalue.
    constexpr int issueStandardCost = 2;
    constexpr int issueLastCost = 5;

    // Cancels what a failed line left in edit.
    void cancelEdits(TtbTable& table)
    {
        // A line can fail at any step, so some of the tables are not being edited, and
        // newLocations_ may not even be open; those are left alone.
        if (table.State() == TDataSetState::dsEdit || table.State() == TDataSetState::dsInsert)
            table.Cancel();
    }

    // Fifteen significant digits keep binary noise out of the note: 0.1 + 0.2 reads 0.3, and 95.50
    // reads 95.5.
    QString generalNumber(double value) { return QString::number(value, 'g', 15); }

    // The order decides: a line with both a job and equipment is a job issue, and one with
    // neither, or only spaces in them, goes to an account.
    StockTransactionType issueTransactionType(const TDataSet& line)
    {
        if (!text(line, "job").trimmed().isEmpty())
            return StockTransactionType::JobIssue;
        if (!text(line, "equipment").trimmed().isEmpty())
            return StockTransactionType::EquipmentIssue;
        return StockTransactionType::IssueToAccount;
    }

    // A type of its own lets Run count missing items apart from other failures, so that Post can
    // show their message once the batch is committed.
    class MissingIssueItem final : public Exception {
    public:
        MissingIssueItem()
            : Exception(MissingIssueItemMessage())
        {
        }
    };

    // One run over one batch. Post makes it as a temporary, so its tables are gone before the work
    // order costs are settled and any message is shown.
    class BatchPosting final {
    public:
        BatchPosting(TQZDM& module, int batch, const IssuePosting& hooks)
            : module_(module)
            , batch_(batch)
            , hooks_(hooks)
            , batches_(&module.KQDATA)
            , lines_(&module.KQDATA)
            , items_(&module.KQDATA)
            , locations_(&module.KQDATA)
            , newLocations_(&module.KQDATA)
            , trans_(&module.KQDATA)
            , layers_(&module.KQDATA)
        {
            OpenGuardedTable(batches_, "icissuesbtch", "batchno", "issue batch");
            OpenGuardedTable(lines_, "icissue", "batch;counter", "issue line");
            // An item and its location are found by key to change a few of
            // their many fields: only those are read, and the updates write
            // only what changed.
            items_.SetFieldsRead({ QStringLiteral("itemcode"), QStringLiteral("costingmethod"),
                QStringLiteral("nonstockitem"), QStringLiteral("quantityonhand"), QStringLiteral("valueonhand"),
                QStringLiteral("datestamp") });
            // A field of items_ or locations_ that postLine comes to use must be added to these
            // lists too, since nothing else of the record is read.
            locations_.SetFieldsRead({ QStringLiteral("itemcode"), QStringLiteral("location"),
                QStringLiteral("qtyonhand"), QStringLiteral("valueonhand"), QStringLiteral("lastissueddate"),
                QStringLiteral("lifofifopending") });
            OpenGuardedTable(items_, "itmmastr", "itemcode", "item");
            OpenGuardedTable(locations_, "itemlocs", "itemcode;location", "item location");
            OpenGuardedTable(trans_, "ictrans", "counter", "item transaction");
            OpenLayerTable(layers_);
            GuardRecordErrors(layers_, QStringLiteral("icvtrans"), { { "icvtrans", "cost layer" } });
            // Only fields of the same name in both tables belong here. Those with another name,
            // such as requisitionno, and the amounts whose sign turns are set one by one in
            // postLine.
            for (const char* field : { "itemcode", "location", "description", "pricelist", "job", "extra",
                     "costcode", "category", "equipment", "equipcostcode", "emwoid", "debitac", "creditac",
                     "icdebitac", "iccreditac" })
                copiedFields_.emplace_back(&fieldOf(lines_, field), &fieldOf(trans_, field));
        }

        // A line whose item is missing counts twice: in outcome.remaining like any other failure,
        // and in missingItems.
        struct Result {
            IssuePosting::Outcome outcome;
            int missingItems = 0;
        };

        // The batch in one transaction, committed.
        Result Run()
        {
            Result result;
            TtbDatabase& database = module_.KQDATA;
            // The posted lines, the notes of the failed ones and the batch status are committed
            // together; the marks below undo single lines within this transaction.
            TransactionGuard transaction(database);
            if (!batches_.FindKey({ batch_ }))
                throw Exception(QStringLiteral("Batch ") + QString::number(batch_) + QStringLiteral(" not found."));
            RefuseBatchTakenElsewhere(fieldOf(batches_, "status").AsInteger(), issueBatchName(batch_));
            // May be blank in the batch; postLine then leaves the transaction's accounting date
            // unset.
            accountingDate_ = fieldOf(batches_, "accountingdate").AsDate();
            // The lines in key order: a posted line's delete moves on to the
            // next one, a failed line is stepped over once it has its note.
            // Deleting the last line leaves a failed one before it current,
            // so the walk ends where the counters stop growing.
            lines_.SetRange({ batch_ }, { batch_ });
            std::optional<qint64> previous;
            while (!lines_.Eof()) {
                const qint64 counter = fieldOf(lines_, "counter").AsLargeInt();
                if (previous && counter <= *previous)
                    break;
                previous = counter;
                // Set before the line's first write, so that a failure halfway, say after the
                // transaction was stored but before the item was changed, leaves no trace of the
                // line.
                database.Mark();
                try {
                    postLine();
                    // Called inside the try: if the hook throws, the line is undone and counted as
                    // remaining like any other failure.
                    hooks_.LineWritten();
                    database.ReleaseMark();
                    ++result.outcome.posted;
                } catch (const std::exception& error) {
                    // Open edits are dropped first, because the steps after the rollback move and
                    // edit these tables again. batches_ is not among them, as it is edited only
                    // after the walk.
                    for (TtbTable* table : { &lines_, &items_, &locations_, &newLocations_, &trans_, &layers_ })
                        cancelEdits(*table);
                    // Throws when the failure took the batch's earlier lines
                    // with it: the whole batch then rolls back.
                    database.RollbackToMark();
                    // The rollback took place in the database, so the tables read their rows anew
                    // before noteFailure looks for the line. newLocations_ is left out: it is only
                    // appended to and may never have been opened.
                    for (TtbTable* table : { &lines_, &items_, &locations_, &trans_, &layers_ })
                        table->Refresh();
                    // The program's own exceptions carry their text as a QString; that of others
                    // is read as UTF-8.
                    const auto* known = dynamic_cast<const Exception*>(&error);
                    hooks_.LogError(QStringLiteral("Stock issue batch %1, line %2 not posted: %3")
                                        .arg(batch_)
                                        .arg(counter)
                                        .arg(known != nullptr ? known->message() : QString::fromUtf8(error.what())));
                    // Must follow the rollback, which would otherwise undo the note as well. A
                    // failure in here is not caught, so it ends the whole batch without a commit.
                    noteFailure(counter);
                    lines_.FindNearest({ batch_, counter + 1 });
                    ++result.outcome.remaining;
                    if (dynamic_cast<const MissingIssueItem*>(&error) != nullptr)
                        ++result.missingItems;
                }
            }
            // The status the last line leaves, also when no line was left to post.
            batches_.Edit();
            // One remaining line is enough for partially posted, even when no line of the batch
            // could be posted.
            fieldOf(batches_, "status")
                .SetAsInteger(result.outcome.remaining > 0 ? BatchPartiallyPosted : BatchPosted);
            batches_.Post();
            transaction.Commit();
            return result;
        }

    private:
        // Throws on any failure and cleans up nothing itself; Run undoes the line. The order
        // matters: the transaction is stored first because its final cost feeds both the work
        // order and the stock values, and the line goes last because its fields are read until
        // then.
        void postLine()
        {
            const QString item = text(lines_, "itemcode").trimmed();
            if (!items_.FindKey({ item }))
                throw MissingIssueItem();
            const int method = fieldOf(items_, "costingmethod").AsInteger();
            const LayeredTransaction figures = IssueTransactionFigures(lines_, method);
            // The figures are negative for an issue, so this is the positive quantity taken out: 5
            // boxes with a factor of 12 give figures of -60 and 60 here.
            const double quantity = -figures.quantity;
            const bool costFromExtended = IssueCostFromExtended(lines_, method);
            const double extended = number(lines_, "extendedcost");
            const double issueValue = number(lines_, "issuevalue");

            trans_.Append();
            fieldOf(trans_, "transactiontype").SetAsInteger(int(issueTransactionType(lines_)));
            setText(trans_, "referenceno", text(lines_, "requisitionno"));
            fieldOf(trans_, "date").SetValue(fieldOf(lines_, "issuedate").Value());
            for (const auto& [from, to] : copiedFields_)
                to->SetAsString(from->AsString());
            set(trans_, "quantity", figures.quantity);
            set(trans_, "cost", figures.cost);
            set(trans_, "issuevalue", figures.issueValue);
            set(trans_, "markuprate", figures.markupRate);
            set(trans_, "startpoint", number(lines_, "startvalue"));
            set(trans_, "endpoint", number(lines_, "endvalue"));
            fieldOf(trans_, "batch").SetAsInteger(batch_);
            fieldOf(trans_, "datestamp").SetAsDate(today_);
            setText(trans_, "operator", UserID);
            if (accountingDate_.isValid())
                fieldOf(trans_, "accountingdate").SetAsDate(accountingDate_);
            setText(trans_, "kqupdate", UnsentFlag());
            // The line's own note goes before the override remark, and that includes the note an
            // earlier failed attempt left. Without a note, an extended cost of 100 and an issue
            // value of 95.5 give "Original Cost = 100 New Cost = 95.5"; amounts that round to the
            // same value give no remark.
            const QString note = text(lines_, "notes");
            if (!note.isEmpty())
                setText(trans_, "ictrannote", note);
            else if (!costFromExtended && RoundCurrency(issueValue) != RoundCurrency(extended))
                setText(trans_, "ictrannote",
                    QStringLiteral("Cost over ride by operator. Original Cost = ") + generalNumber(extended)
                        + QStringLiteral(" New Cost = ") + generalNumber(issueValue));
            // A line costed by its layers is stored once, costed, by the layers' step.
            if (CostedByLayers(method))
                ConsumeCostLayers(
                    module_, layers_, trans_, LayerOrderOf(method), CostLayerOptions::IssuePosting(), today_);
            else
                trans_.Post();
            // Built from the stored transaction, not from the line: the layers' step may have
            // settled another cost, and the counter, which is not set here, serves as the
            // reference.
            const WorkOrderCost owed = IssueWorkOrderCost(trans_);
            if (WorkOrderCostsInUse() && !owed.workOrder.isEmpty()) {
                // The cost is only marked as owed here; Post settles it after the commit.
                if (!owedMarks_)
                    owedMarks_.emplace(module_.KQDATA);
                owedMarks_->Owe(owed);
            }

            // Read back from the transaction so that the value on hand falls by exactly what was
            // recorded. It is negative for an issue, hence added: 250 on hand with a cost of -60
            // leaves 190.
            const double cost = number(trans_, "cost");
            const QString location = text(lines_, "location").trimmed();
            // Looked up before the stock test because the non-stock branch needs the answer too.
            const bool hadLocation = locations_.FindKey({ item, location });
            // A non-stock item keeps no quantity or value on hand; of its records only the pending
            // quantity of an existing location changes, and only when it is costed by layers.
            if (!fieldOf(items_, "nonstockitem").AsBoolean()) {
                items_.Edit();
                fieldaccess::add(items_, "quantityonhand", -quantity);
                set(items_, "valueonhand", RoundCurrency(number(items_, "valueonhand") + cost));
                fieldOf(items_, "datestamp").SetAsDate(today_);
                items_.Post();
                // Whichever table holds the location's record, now in edit or insert; the changes
                // below and the single Post then serve both cases.
                TtbTable& row = hadLocation ? locations_ : newLocations_;
                if (hadLocation) {
                    locations_.Edit();
                } else {
                    // Rare: the table of whole records opens the first time one is needed.
                    if (!newLocations_.Active())
                        OpenGuardedTable(newLocations_, "itemlocs", "itemcode;location", "item location");
                    newLocations_.Append();
                    setText(newLocations_, "itemcode", item);
                    setText(newLocations_, "location", location);
                }
                fieldaccess::add(row, "qtyonhand", -quantity);
                set(row, "valueonhand", RoundCurrency(number(row, "valueonhand") + cost));
                fieldOf(row, "lastissueddate").SetValue(fieldOf(lines_, "issuedate").Value());
                // Goes down by the same stocking quantity as qtyonhand, but only where the
                // location's record existed before this line.
                if (hadLocation && CostedByLayers(method))
                    fieldaccess::add(row, "lifofifopending", -quantity);
                row.Post();
            } else if (hadLocation && CostedByLayers(method)) {
                locations_.Edit();
                fieldaccess::add(locations_, "lifofifopending", -quantity);
                locations_.Post();
            }
            // With the line gone, a later posting of a partially posted batch meets only the lines
            // that are still unposted.
            lines_.Delete();
        }

        // After the line's writes were undone: the line keeps a dated note of the attempt.
        void noteFailure(qint64 counter)
        {
            // The cursor may stand elsewhere after the refresh, so the line is sought by its key;
            // if it no longer exists there is nothing to note.
            if (!lines_.FindKey({ batch_, counter }))
                return;
            QString note = text(lines_, "notes");
            if (!note.isEmpty())
                note += QLatin1Char('\n');
            note += QDateTime::currentDateTime().toString(
                        FormatSettings::ShortDateFormat() + QLatin1Char(' ') + FormatSettings::LongTimeFormat())
                + QLatin1Char('\n') + IssueNotPostedNote();
            lines_.Edit();
            // The cut keeps the front, so older notes stay and the new one is shortened: after
            // 2040 stored characters and the line break, 7 characters of it remain.
            setText(lines_, "notes", note.left(2048));
            lines_.Post();
        }

        TQZDM& module_;
        int batch_ = 0;
        // Refers to the IssuePosting whose Post started this run, so it outlives this object.
        const IssuePosting& hooks_;
        QDate accountingDate_;
        // One date for the whole posting, also across midnight.
        const QDate today_ = QDate::currentDate();
        // newLocations_ holds whole records, for a location an item lacks.
        TtbTable batches_, lines_, items_, locations_, newLocations_, trans_, layers_;
        // The line's fields its stock transaction takes as they are, found
        // once for the batch: each line copies fifteen of them.
        std::vector<std::pair<const TField*, TField*>> copiedFields_;
        // Opened with the first line on a work order.
        std::optional<OwedWorkOrderMarks> owedMarks_;
    };

}

// The quantity in stocking units: 5 with a factor of 12 is 60. A factor of 0 counts as 1, as it
// would otherwise make the issue vanish.
double IssueStockingQuantity(const TDataSet& line)
{
    const double factor = number(line, "conversionfactor");
    return number(line, "quantity") * (factor == 0 ? 1 : factor);
}

// Any markup makes the extended cost the item's cost whatever the method, since the issue value
// then differs from it by the markup. Without markup, the methods other than these two take the
// issue value.
bool IssueCostFromExtended(const TDataSet& line, int costingMethod)
{
    return costingMethod == issueStandardCost || costingMethod == issueLastCost
        || number(line, "markeduprate") != 0;
}

// Turns a line's positive figures into the transaction's negative ones. Quantity 5, factor 12,
// extended cost 100, issue value 110 and markup 10 give quantity -60, cost -100 and issue value
// -110; the markup rate keeps its sign.
LayeredTransaction IssueTransactionFigures(const TDataSet& line, int costingMethod)
{
    const double issueValue = number(line, "issuevalue");
    LayeredTransaction figures;
    figures.quantity = -IssueStockingQuantity(line);
    figures.cost
        = -RoundCurrency(IssueCostFromExtended(line, costingMethod) ? number(line, "extendedcost") : issueValue);
    figures.issueValue = -RoundCurrency(issueValue);
    figures.markupRate = RoundCurrency(number(line, "markeduprate"));
    return figures;
}

// The same words go on the line whatever the cause; the actual reason is passed to LogError only.
QString IssueNotPostedNote() { return QStringLiteral("Issue not posted, possibly due to insufficient stock."); }

QString MissingIssueItemMessage()
{
    return QStringLiteral(
        "One of the stock items does not exist. This may indicate a serious error.  Contact Support");
}

// Turns the signs back, as a work order is charged positive amounts: a transaction of quantity -60
// and cost -100 gives 60 units and 100. An empty workOrder tells the caller that nothing is owed.
WorkOrderCost IssueWorkOrderCost(const TDataSet& stockTran)
{
    WorkOrderCost cost;
    cost.workOrder = text(stockTran, "emwoid").trimmed();
    cost.kind = 2;
    cost.units = -number(stockTran, "quantity");
    cost.amount = -number(stockTran, "cost");
    cost.description = text(stockTran, "description").left(30);
    cost.reference = QString::number(fieldOf(stockTran, "counter").AsLargeInt());
    return cost;
}

IssuePosting::IssuePosting(TQZDM& module, int batch)
    : module_(module)
    , batch_(batch)
{
}

IssuePosting::Outcome IssuePosting::Post()
{
    // When Run throws, the batch was not committed, and nothing below is settled or shown.
    const auto [outcome, missingItems] = BatchPosting(module_, batch_, *this).Run();
    // What the batch owes its work orders is written before a message keeps
    // the user waiting.
    const WorkOrderSettlement settled
        = outcome.posted > 0 ? SettleOwedWorkOrderCosts(module_.KQDATA) : WorkOrderSettlement();
    // One message for each line whose item is missing, held back until here so that no dialog
    // keeps the transaction open.
    for (int missing = 0; missing < missingItems; ++missing)
        dialogs().error(MissingIssueItemMessage());
    // Comes last, when the batch is already committed: an exception from here concerns the work
    // order costs and does not undo the posting, though the caller then gets no outcome.
    ThrowUnsettledWorkOrderCosts(settled);
    return outcome;
}

// The sign is 1 to reserve and -1 to unreserve. Unlike posting, there are no marks per line: the
// first failure leaves by exception before the commit and the batch keeps its status.
void ReserveIssueLines(TQZDM& module, int batch, int sign)
{
    JoinedBatchTransaction transaction(module.KQDATA);
    TtbTable batches(&module.KQDATA), lines(&module.KQDATA), items(&module.KQDATA), locations(&module.KQDATA);
    OpenGuardedTable(batches, "icissuesbtch", "batchno", "issue batch");
    OpenGuardedTable(lines, "icissue", "batch;counter", "issue line");
    OpenGuardedTable(items, "itmmastr", "itemcode", "item");
    OpenGuardedTable(locations, "itemlocs", "itemcode;location", "item location");
    if (!batches.FindKey({ batch }))
        throw Exception(QStringLiteral("Batch ") + QString::number(batch) + QStringLiteral(" not found."));
    // Checked before any quantity is changed, since reserving the same batch twice would count its
    // lines twice.
    refuseReservationTakenElsewhere(fieldOf(batches, "status").AsInteger(), batch, sign);
    lines.SetRange({ batch }, { batch });
    for (lines.First(); !lines.Eof(); lines.Next()) {
        const QString item = text(lines, "itemcode").trimmed();
        if (!items.FindKey({ item }))
            throw Exception(MissingIssueItemMessage() + QStringLiteral("\nItem ") + item + QStringLiteral(" (line ")
                + QString::number(fieldOf(lines, "counter").AsLargeInt()) + QStringLiteral(")"));
        // Skipped in both directions, so unreserving takes back no more than reserving added.
        if (fieldOf(items, "nonstockitem").AsBoolean())
            continue;
        // A line of 60 stocking units takes a reserved quantity of 10 to 70 when reserving, and
        // from 70 back to 10 when unreserving.
        const double quantity = sign * IssueStockingQuantity(lines);
        items.Edit();
        fieldaccess::add(items, "reservedqty", quantity);
        items.Post();
        const QString location = text(lines, "location").trimmed();
        if (locations.FindKey({ item, location })) {
            locations.Edit();
        } else {
            // An item with no record at this location gets one here, with its key and the reserved
            // quantity set.
            locations.Append();
            setText(locations, "itemcode", item);
            setText(locations, "location", location);
        }
        fieldaccess::add(locations, "reservedqty", quantity);
        locations.Post();
    }
    batches.Edit();
    // Changes in the same transaction as the quantities, so the status tells whether they are
    // counted; the next call must then come with the opposite sign.
    fieldOf(batches, "status").SetAsInteger(sign > 0 ? BatchReserved : BatchOpen);
    batches.Post();
    transaction.Commit();
}

// Reads the status from the table at the time of the call, for callers whose own copy may be old.
// It throws for a batch that is not found or that the shared check refuses, so a returned status
// has passed both.
int StoredIssueBatchStatus(TQZDM& module, int batch)
{
    TtbTable batches(&module.KQDATA);
    OpenGuardedTable(batches, "icissuesbtch", "batchno", "issue batch");
    if (!batches.FindKey({ batch }))
        throw Exception(QStringLiteral("Batch ") + QString::number(batch) + QStringLiteral(" not found."));
    const int status = fieldOf(batches, "status").AsInteger();
    RefuseBatchTakenElsewhere(status, issueBatchName(batch));
    return status;
}

}
