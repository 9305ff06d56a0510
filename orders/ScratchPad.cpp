/*
 * Keeps the scratch rows of an order line and turns them into one amount for that line. The
 * constructor ties the row table to the line's data source, and Open hangs the handlers on it:
 * guards run before a row changes, a changed factor recomputes the row's amount, and a stored or
 * deleted row reports a fresh total. For order entry, OpenForOrderEntry comes before work on the
 * rows and CloseForOrderEntry hands the total over afterwards. The header, the line source and the
 * committing flag are not copied, so they must outlive the pad.
 */
#include "orders/ScratchPad.h"

#include "data/ControlSettings.h"
#include "data/LockHandler.h"
#include "data/Uutils.h"
#include "orders/OrderRows.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/ui/DialogService.h"

namespace {

const QString scratchChangedMessage = QStringLiteral("This order has been committed and cannot be changed.");

double scratchFactor(double value) { return value == 0 ? 1.0 : value; }

}

// A rate of 12.5 with q1 at 4 and the other two at 0 gives 12.5 x 4 x 1 x 1 = 50. The cap is
// tested on the finished product and only upwards, so a negative product passes unchanged.
double ScratchRowAmount(double rate, double q1, double q2, double q3, ScratchPadKind kind)
{
    const double amount = scratchFactor(rate) * scratchFactor(q1) * scratchFactor(q2) * scratchFactor(q3);
    if (kind == ScratchPadKind::OrderEntry && amount > kScratchAmountCap)
        return kScratchAmountCap;
    return amount;
}

POScratchPad::POScratchPad(TtbDatabase& database, TDataSet& header, TDataSource& lineSource,
    ScratchPadKind kind, std::function<void()> lockOrder, const bool* committing)
    : header_(header)
    , lineSource_(lineSource)
    , kind_(kind)
    , lockOrder_(std::move(lockOrder))
    , committing_(committing)
{
    Rows.SetDatabase(&database);
    Rows.Name = QStringLiteral("PODetScr");
    Rows.SetTableName(QStringLiteral("podetscr"));
    Rows.SetIndexFieldNames(QStringLiteral("polineno;sequence"));
    Rows.SetMasterSource(&lineSource_);
    Rows.SetMasterFields(QStringLiteral("polineno"));
}

void POScratchPad::Open()
{
    // The fields must exist before the table opens, because the change handlers below are attached
    // to them by name.
    Rows.PrepareFields();
    Rows.OnNewRecord = [this](TDataSet& row) {
        row.FieldByName(QStringLiteral("polineno"))
            .SetAsInteger(lineSource_.DataSet()->FieldByName(QStringLiteral("polineno")).AsLargeInt());
        row.FieldByName(QStringLiteral("action")).SetAsInteger(1);
    };
    Rows.BeforeEdit = [this](TDataSet& row) { RowBeforeEdit(row); };
    Rows.BeforeInsert = [this](TDataSet& row) { RowBeforeInsert(row); };
    Rows.BeforeDelete = [this](TDataSet& row) { RowBeforeDelete(row); };
    // TotalChanged is tested when a row is stored or deleted, not here, so it may be assigned
    // after Open.
    const auto totalChanged = [this](TDataSet&) {
        if (TotalChanged)
            TotalChanged(Total());
    };
    Rows.AfterPost = totalChanged;
    Rows.AfterDelete = totalChanged;
    // Order entry shows a failed edit; stores and deletes, and every error of
    // the card's pad, travel on unshown to the application's handler.
    Rows.OnEditError
        = LockedRecordHandler(QStringLiteral("scratch pad"), kind_ == ScratchPadKind::OrderEntry, false);
    Rows.OnPostError = Rows.OnDeleteError = LockedRecordHandler(QStringLiteral("scratch pad"), false, false);
    for (const char* name : { "rate", "q1", "q2", "q3" })
        Rows.FieldByName(QLatin1String(name)).OnChange = [this](TField& field) { RowAmountChange(field); };
    Rows.Open();
}

// Writing amount does not come back here, since only the four factors carry this handler.
void POScratchPad::RowAmountChange(TField&)
{
    const auto value = [this](const char* name) { return Rows.FieldByName(QLatin1String(name)).AsFloat(); };
    Rows.FieldByName(QStringLiteral("amount"))
        .SetAsFloat(ScratchRowAmount(value("rate"), value("q1"), value("q2"), value("q3"), kind_));
}

double POScratchPad::Total() const
{
    // A second table does the reading, so the current row of Rows stays where it is. It sees
    // stored rows only: an edit still open in Rows is not in the total.
    TtbTable rows(Rows.Database());
    rows.SetTableName(QStringLiteral("podetscr"));
    rows.SetIndexFieldNames(QStringLiteral("polineno"));
    rows.Open();
    const QVariantList line { lineSource_.DataSet()->FieldByName(QStringLiteral("polineno")).AsLargeInt() };
    rows.SetRange(line, line);
    double total = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const double amount = rows.FieldByName(QStringLiteral("amount")).AsFloat();
        if (kind_ == ScratchPadKind::OrderEntry) {
            total += amount;
            continue;
        }
        // With 100 under action 1 and 30 under action 2 the card gets 70, where order entry gets
        // 130. Another action value adds nothing here.
        const int action = rows.FieldByName(QStringLiteral("action")).AsInteger();
        if (action == 1)
            total += amount;
        else if (action == 2)
            total -= amount;
    }
    return total;
}

bool POScratchPad::OpenForOrderEntry()
{
    TDataSet& line = *lineSource_.DataSet();
    if (IsBlank(line.FieldByName(QStringLiteral("description")).AsString())
        && line.FieldByName(QStringLiteral("valuethistran")).AsFloat() == 0) {
        dialogs().showMessage(QStringLiteral(
            "You must enter some job, equipment or description information before using the scratch pad."));
        return false;
    }
    if (line.State() == TDataSetState::dsInsert)
        line.Post();
    Rows.Refresh();
    return true;
}

void POScratchPad::CloseForOrderEntry()
{
    TDataSet& line = *lineSource_.DataSet();
    if (header_.FieldByName(QStringLiteral("postatus")).AsInteger() > 1)
        return;
    // A line with both quantity and rate, say 5 at 10, keeps its own value; one of them at 0 lets
    // the pad supply it.
    if (line.FieldByName(QStringLiteral("origqtyordered")).AsFloat() != 0
        && line.FieldByName(QStringLiteral("unitrate")).AsFloat() != 0)
        return;
    if (line.State() == TDataSetState::dsBrowse)
        line.Edit();
    // The line is left in edit state, so storing the new value is up to the caller. A total of 0
    // leaves the earlier value standing.
    const double total = Total();
    if (total != 0)
        line.FieldByName(QStringLiteral("origextendedvalue")).SetAsFloat(total);
}

void POScratchPad::ToggleAction()
{
    if (Rows.IsEmpty())
        return;
    if (Rows.State() == TDataSetState::dsBrowse)
        Rows.Edit();
    TField& action = Rows.FieldByName(QStringLiteral("action"));
    action.SetAsInteger(action.AsInteger() == 2 ? 1 : 2);
    Rows.Post();
}

// The order of the tests decides which message appears: for an order both voided and committed, an
// edit reports the voiding and an insert reports the commitment.
void POScratchPad::RefuseForOrderState(bool voidedBeforeCommitted)
{
    if (header_.FieldByName(QStringLiteral("postatus")).AsInteger() >= 2)
        throw Exception(scratchChangedMessage);
    const bool voided = header_.FieldByName(QStringLiteral("voided")).AsBoolean();
    const QString voidedMessage = QStringLiteral("This order has been Voided and cannot be varied.");
    if (voidedBeforeCommitted && voided)
        throw Exception(voidedMessage);
    if (header_.FieldByName(QStringLiteral("committed")).AsBoolean())
        throw Exception(
            QStringLiteral("This order has already been committed. Use a change order to adjust order"));
    // The flag is read through its pointer at each call, so the approval test follows the current
    // state of the commitment.
    if (UseAdvancedApproval && !(committing_ != nullptr && *committing_))
        orders::RefuseByApprovalState(header_.FieldByName(QStringLiteral("approvalstate")).AsInteger());
    if (!voidedBeforeCommitted && voided)
        throw Exception(voidedMessage);
    // The claim comes last, so an order refused above is never locked by the attempt.
    if (lockOrder_)
        lockOrder_();
}

void POScratchPad::RowBeforeEdit(TDataSet&) { RefuseForOrderState(true); }

void POScratchPad::RowBeforeInsert(TDataSet&) { RefuseForOrderState(false); }

void POScratchPad::RowBeforeDelete(TDataSet&)
{
    if (header_.FieldByName(QStringLiteral("postatus")).AsInteger() > 1)
        throw Exception(scratchChangedMessage);
}
