// Stock issues from requisitions: the open, valid lines flagged for issue
// become one open issue batch, priced and given their accounts by the issue
// line rules every writer of issue lines shares (inventory/StockIssueLines).

#include "requisitions/URequDM.h"

#include <optional>
#include <utility>

#include <QDate>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "inventory/StockBatches.h"
#include "inventory/StockIssueLines.h"
#include "orders/OrderRows.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/ui/DialogService.h"
#include "platform/core/ScopedFlag.h"

namespace {

void reqIssueSet(TDataSet& set, const char* field, const QVariant& value)
{
    set.FieldByLatin1(field).SetValue(value);
}

// The batch description of a requisition without one: the number without
// its leading zeros when it is a whole number, else as it stands (trimmed).
QString issueBatchDescription(const QString& description, const QString& number)
{
    // A description that is not blank goes back as it stands, neither trimmed nor cut.
    if (!IsBlank(description))
        return description;
    bool whole = false;
    // "0001234" converts and gives "Generated from Requ. 1234"; "R-17" does not convert, so its
    // trimmed text is used.
    const qlonglong value = number.trimmed().toLongLong(&whole);
    const QString generated
        = QStringLiteral("Generated from Requ. ") + (whole ? QString::number(value) : number.trimmed());
    // The fixed words take 21 of the 30 characters, so at most 9 characters of the number are
    // kept.
    return generated.left(30);
}

}

// Ties the issue lines to their rules by events, so GenerateIssues only has to append, fill and
// post: Append sets the defaults, a new item code or amount reprices the line, and Post fills the
// accounts and checks the line.
void TRequDM::SetUpIssueViews()
{
    Issue.SetIndexFieldNames(QStringLiteral("batch;counter"));
    Issue.PrepareFields();
    Issue.OnNewRecord = [this](TDataSet& set) { IssueNewRecord(set); };
    Issue.BeforePost = [this](TDataSet& set) { IssueBeforePost(set); };
    Issue.AfterPost = [this](TDataSet& set) { IssueAfterPost(set); };
    Issue.BeforeEdit = [this](TDataSet& set) { IssueBeforeEdit(set); };
    Issue.FieldByName(QStringLiteral("itemcode")).OnChange = [this](TField& f) { IssueitemcodeChange(f); };
    for (const char* field : { "quantity", "unitcost", "conversionfactor", "markeduprate" })
        Issue.FieldByName(QLatin1String(field)).OnChange = [this](TField& f) { RecalcValues(f); };
}

// Runs inside Issue.Append(), so issueLineLocation_ must be set before the append; a blank one
// falls back to CtlDefaultLocation. The date comes from the current record of IssuesBatch, which
// must therefore be the batch the line belongs to.
void TRequDM::IssueNewRecord(TDataSet& issue)
{
    reqIssueSet(issue, "location", IsBlank(issueLineLocation_) ? CtlDefaultLocation : issueLineLocation_);
    reqIssueSet(issue, "issuedate", IssuesBatch.FieldByName(QStringLiteral("batchdate")).AsDate());
}

// Not held back by issueFilling_: it runs as soon as GenerateIssues assigns itemcode, and the
// fields assigned after that have the last word.
void TRequDM::IssueitemcodeChange(TField&) { inventory::IssueItemChosen(Issue, issuePricing_); }

void TRequDM::RecalcValues(TField&)
{
    // While GenerateIssues fills a line, quantity and conversionfactor change one after the other;
    // recalculating then would work from a half-filled line. GenerateIssues calls this once itself
    // when the filling is over.
    if (issueFilling_)
        return;
    inventory::RecalcIssueValues(Issue, inventory::AverageCostForm::BothAboveZero, issuePricing_);
}

void TRequDM::IssueBeforePost(TDataSet& issue)
{
    // The accounts go in before the check, so that the check sees the line as it will be stored.
    inventory::SetIssueAccounts(issue, issueAccounts_);
    inventory::CheckIssueLineForPosting(issue);
}

void TRequDM::IssueAfterPost(TDataSet& issue)
{
    ReqCarryDownReady = true;
    // Counterpart of IssueBeforeEdit: an edit first passes the old line with -1, and the post then
    // passes the new one with 1, so a changed line is not counted twice.
    inventory::AdjustLifoFifoPending(issue, 1, issuePricing_);
}

void TRequDM::IssueBeforeEdit(TDataSet& issue) { inventory::AdjustLifoFifoPending(issue, -1, issuePricing_); }

// Turns the qualifying lines of the requisition into one issue batch and returns how many issue
// lines were written. The batch, its lines and the marks on the requisition lines are stored in
// one transaction; a failure is reported here and gives 0, the same result as a run that found
// nothing to issue.
int TRequDM::GenerateIssues()
{
    LockRequisition();
    // A line still being edited is posted first, because the walk below reads the lines through a
    // data set of its own. This post comes before the transaction and stays even when the run is
    // rolled back.
    if (ReqDetail.State() != TDataSetState::dsBrowse)
        ReqDetail.Post();
    openIfClosed(IssuesBatch);
    openIfClosed(Issue);

    const int remembered = int(LineNumber("Reqlineno"));
    int written = 0;
    double value = 0;
    int visited = 0;
    bool failed = false;
    // Every line as the run left it, counted as the walk passes it; kept
    // only when the walk saw all of them and the run was stored.
    std::optional<LineCounts> walkedLines;
    {
        // These flags and the grid pause last until the block ends, so the refresh and the header
        // status below run with them put back.
        ScopedFlag processing(ReqProcessingMode);
        ScopedFlag generating(GeneratingIssues);
        ScopedFlag batch(batchRun_);
        const GridUpdatesPaused paused(view_);
        // Both memos live on the stack while members point to them for the event handlers. The
        // pointers must be cleared before this block ends, which is why that is done after the
        // catch, on success and failure alike.
        inventory::IssueAccountMemo accounts;
        issueAccounts_ = &accounts;
        inventory::IssuePricingMemo pricing;
        issuePricing_ = &pricing;
        try {
            TransactionGuard transaction(*ReqDetail.Database());
            QString batchNumber;
            const QString requisitionNumber = HeaderText("requisitionno");
            // The lines are walked through a data set of what an issue takes
            // from them and what marks them; the window's lines are read
            // again afterwards.
            const std::unique_ptr<TtbTable> walk = NarrowLineWalk({ QStringLiteral("requisitionno"),
                QStringLiteral("ReqRowNo"), QStringLiteral("GenIssue"), QStringLiteral("LineError"),
                QStringLiteral("linestatus"), QStringLiteral("Source"), QStringLiteral("location"),
                QStringLiteral("emwoid"), QStringLiteral("itemcode"), QStringLiteral("deliverydate"),
                QStringLiteral("origqtyordered"), QStringLiteral("unitofmeasure"),
                QStringLiteral("conversionfactor"), QStringLiteral("job"), QStringLiteral("extra"),
                QStringLiteral("costcode"), QStringLiteral("category"), QStringLiteral("equipment"),
                QStringLiteral("equipcostcode"), QStringLiteral("description"), QStringLiteral("glaccount"),
                QStringLiteral("ponumber"), QStringLiteral("completed") });
            TtbTable& lines = *walk;
            // The window's one filter hides the processed lines: the run
            // passes over them as the window's walk would.
            const bool processedHidden = ReqDetail.Filtered();
            const auto text = [&lines](const char* field) { return lines.FieldByLatin1(field).AsString(); };
            const auto number = [&lines](const char* field) { return lines.FieldByLatin1(field).AsFloat(); };
            // Of 10 lines with 2 already at Source 5 and 3 issued now, this ends with count 10 and
            // processed 5.
            LineCounts walked;
            for (lines.First(); !lines.Eof(); lines.Next()) {
                if (processedHidden && number("Source") == 5)
                    continue;
                // Counts the lines passed, issued or not; the error message names this position,
                // not the line's ReqRowNo.
                ++visited;
                ++walked.count;
                // All three must be 1, and LineError is no exception: 1 is the value of a line
                // that may be issued. A line with GenIssue 1 and LineError 0 is passed over.
                if (number("GenIssue") != 1 || number("LineError") != 1 || number("linestatus") != 1) {
                    if (number("Source") == 5)
                        ++walked.processed;
                    continue;
                }
                ++walked.processed;
                // The batch is created at the first line that qualifies, so a run without any
                // leaves no empty batch behind. It is created inside the transaction and goes with
                // it on a rollback.
                if (batchNumber.isEmpty()) {
                    const QDate today = QDate::currentDate();
                    batchNumber = QString::number(inventory::CreateStockBatch(IssuesBatch,
                        { issueBatchDescription(HeaderText("podesc"), HeaderText("requisitionno")),
                            HeaderText("operator"), today, today }));
                }
                const QString location = text("location");
                // Must come before Append, whose new-record handler reads it.
                issueLineLocation_ = location;
                Issue.Append();
                {
                    ScopedFlag filling(issueFilling_);
                    reqIssueSet(Issue, "batch", batchNumber.toInt());
                    if (const QString order = text("emwoid"); !IsBlank(order))
                        reqIssueSet(Issue, "emwoid", order);
                    // Assigned before the location, quantity, unit and factor, because the item's
                    // change handler runs at once and must not overwrite what the requisition line
                    // says.
                    reqIssueSet(Issue, "itemcode", text("itemcode"));
                    // Replaces the batch date that the new-record handler put in.
                    reqIssueSet(Issue, "issuedate", lines.FieldByLatin1("deliverydate").AsDate());
                    reqIssueSet(Issue, "location", location);
                    reqIssueSet(Issue, "quantity", number("origqtyordered"));
                    reqIssueSet(Issue, "uom", text("unitofmeasure"));
                    reqIssueSet(Issue, "conversionfactor", number("conversionfactor"));
                    const QString job = text("job");
                    const QString equipment = text("equipment");
                    const std::pair<const char*, QString> codes[]
                        = { { "job", job }, { "extra", text("extra") }, { "costcode", text("costcode") },
                              { "category", text("category") }, { "equipment", equipment },
                              { "equipcostcode", text("equipcostcode") } };
                    for (const auto& [field, value] : codes)
                        reqIssueSet(Issue, field, value);
                    // Converted to plain text before the cut, so the 30 characters hold words and
                    // not formatting codes.
                    reqIssueSet(Issue, "description", RichTextToPlain(text("description")).left(30));
                    reqIssueSet(Issue, "requisitionno", requisitionNumber);
                    // A line charged to a ledger account (no job, no equipment)
                    // is debited to that account; posting needs a debit account.
                    if (IsBlank(job) && IsBlank(equipment))
                        reqIssueSet(Issue, "debitac", text("glaccount"));
                }
                // The one calculation for the line, made once issueFilling_ is back and before the
                // post, so that the stored issuevalue fits the final quantity and factor.
                RecalcValues(Issue.FieldByLatin1("quantity"));
                Issue.Post();
                ++written;
                // Read after the post, so the sum is made of the values as stored.
                value += Issue.FieldByLatin1("issuevalue").AsFloat();
                lines.Edit();
                // The line keeps the batch number in ponumber. With linestatus 3 it no longer
                // qualifies, so a later run does not issue it again, and Source 5 makes it count
                // as processed.
                reqIssueSet(lines, "ponumber", batchNumber);
                reqIssueSet(lines, "linestatus", 3);
                reqIssueSet(lines, "Source", 5);
                reqIssueSet(lines, "completed", true);
                lines.Post();
            }
            // The batch is new and only this run writes its lines, in the
            // order of its index: their count and the sum of their stored
            // values are the batch's, without reading them back.
            if (written > 0)
                inventory::StoreStockBatchCountAndValue(IssuesBatch, written, value);
            transaction.Commit();
            // A filter hides lines from the walk.
            if (!ReqDetail.Filtered())
                walkedLines = walked;
        } catch (const std::exception& error) {
            failed = true;
            written = 0;
            // A half-filled issue line is dropped before the data sets are read again. The
            // transaction guard has already gone out of scope by the time this handler runs.
            if (Issue.State() != TDataSetState::dsBrowse)
                Issue.Cancel();
            for (TDataSet* set : std::initializer_list<TDataSet*> {
                     &Issue, &IssuesBatch, &ReqDetail, &ReqHeader, &QZDM->ItemLocations })
                if (set->Active())
                    orders::RereadAfterRollback(*set);
            // Exception carries its text as a QString; other standard exceptions offer only
            // what(), read here as UTF-8.
            const auto* known = dynamic_cast<const Exception*>(&error);
            const QString cause = known != nullptr ? known->message() : QString::fromUtf8(error.what());
            dialogs().error(
                QStringLiteral("There was an error during the processing of requsitions\nOn Line ")
                + QString::number(visited) + QStringLiteral(", and your data has been rolled back \n")
                + cause);
            view_.FocusLineColumn(QStringLiteral("LineError"));
        }
        issueLineLocation_.clear();
        issueAccounts_ = nullptr;
        issuePricing_ = nullptr;
    }
    ReqDetail.Refresh();
    // The refresh can move the current line, so the one the user was on is looked up again; 0
    // means there was none.
    if (remembered != 0)
        ReqDetail.Locate(QStringLiteral("Reqlineno"), remembered);
    if (walkedLines)
        UpdateHeaderStatus(*walkedLines);
    else
        UpdateHeaderStatus();
    // A failed run has shown its own message and must not also report that there was nothing to
    // process.
    if (!failed) {
        if (written == 0)
            dialogs().showMessage(QStringLiteral("No completed records to process"));
        else
            dialogs().showMessage(QStringLiteral("Processing completed Ok - ") + QString::number(written)
                + QStringLiteral(" records processed"));
    }
    return written;
}
