// The commands of the requisition window that change several records:
// numbering a new requisition, deleting a requisition or lines with their
// notes and file links, and sorting the lines. Each runs in one transaction
// of the purchasing database; a failure leaves every record as it was.

#include "requisitions/URequDM.h"

#include <algorithm>

#include "data/DocumentLocks.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "orders/OrderRows.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/ui/DialogService.h"
#include "requisitions/ScopedFlag.h"

namespace {

// Bounds the search in TakeRequisitionNumber: after this many taken numbers in a row it gives up
// with an exception.
constexpr int maxNumberTries = 100001;
// The other value needs no name: SortRequisitionLines treats any direction but 1 as descending.
constexpr int ascending = 1;

// Entries must be in upper case, because IsSortableField raises the asked name to upper case
// before it compares.
const char* const sortableFields[] = { "WBS1", "WBS2", "WBS3", "WBS4", "WBS5", "WBS6", "WBS7", "WBS8", "WBS9",
    "WBS10", "WBS11", "WBS12", "ITEMCODE", "DESCRIPTION", "LOCINJOB", "RXBOMPOS", "RXITEMCODE", "VENDOR",
    "GENISSUE", "GENPO", "RETENTIONCODE", "JOB", "EXTRA", "COSTCODE", "CATEGORY", "GLACCOUNT", "EQUIPMENT",
    "EQUIPCOSTCODE", "DELIVERYDATE", "TAXGROUP", "LOCATION", "SUPPLIERITEMCODE", "RXPHASECODE", "RXBOMCLASS",
    "RXITEMCAT", "RXLUCODE" };

// Removes the note and the file links of one requisition line.
void deleteLineNotes(TtbDatabase& database, int lineNo)
{
    // Both files store the requisition line's number in a field called polineno, so one loop
    // serves them.
    for (const char* file : { "reqdetnote", "reqdetattach" }) {
        TtbTable rows(&database);
        rows.SetTableName(QLatin1String(file));
        rows.SetIndexFieldNames(QStringLiteral("polineno"));
        rows.Open();
        rows.SetRange({ lineNo }, { lineNo });
        // Each delete takes a record out of the range and leaves the cursor on a remaining one, so
        // the loop needs no Next and ends when the range is empty.
        while (!rows.IsEmpty())
            rows.Delete();
        rows.Close();
    }
}

bool lineCompleted(const TDataSet& line) { return line.FieldByName(QStringLiteral("completed")).AsBoolean(); }

// Orders two sort values as the grid shows them: numbers and dates by value,
// text without letter case.
bool sortsBefore(const QVariant& a, const QVariant& b)
{
    // One text value is enough to compare both as text, so "10" sorts before "9". Outer blanks do
    // not count.
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString().trimmed().compare(b.toString().trimmed(), Qt::CaseInsensitive) < 0;
    // Values that cannot be ordered against each other are not Less either way, so the sort treats
    // them as equal.
    return QVariant::compare(a, b) == QPartialOrdering::Less;
}

}

QString TRequDM::TakeRequisitionNumber()
{
    openIfClosed(Control);
    // Another workstation may have raised the counter since this table was read.
    Control.Refresh();
    ClosingTable closing { Control };
    // The edit holds the counter record until the save, so that another
    // workstation's New waits for the number taken here.
    if (Control.IsEmpty())
        Control.Append();
    else
        Control.Edit();
    TField& counter = Control.FieldByName(QStringLiteral("NextReqNumber"));
    // An empty, zero or negative counter starts the search at 1.
    qint64 next = std::max<qint64>(counter.AsInteger(), 1);
    TtbTable headers(ReqHeader.Database());
    headers.SetTableName(QStringLiteral("reqheader"));
    headers.SetIndexFieldNames(QStringLiteral("requisitionno"));
    headers.SetReadOnly(true);
    headers.Open();
    for (int tries = 0; tries < maxNumberTries; ++tries, ++next) {
        // Pads to six digits: 42 becomes "00000042" and then "000042". From 1000000 on only the
        // last six digits remain, so 1000001 gives "000001", which the lookup below then tests
        // like any other.
        const QString candidate = QString(QStringLiteral("000000") + QString::number(next)).right(6);
        if (headers.Locate(QStringLiteral("requisitionno"), candidate, loCaseInsensitive))
            continue;
        // Stores the number after the one taken. With the counter at 42 and 000042 already in use,
        // 000043 is returned and 44 stored.
        counter.SetAsInteger(int(next + 1));
        Control.Post();
        return candidate;
    }
    // Drops the pending edit, so the counter keeps its old value when no number was found.
    Control.Cancel();
    throw Exception(QStringLiteral("No free requisition number was found."));
}

// Returns true only when a stored requisition was deleted. A new one not yet saved is just
// cancelled, which gives false, as do an empty table, a refusal and a "no" to the question.
bool TRequDM::DeleteRequisition()
{
    if (ReqHeader.State() == TDataSetState::dsInsert) {
        ReqHeader.Cancel();
        return false;
    }
    if (ReqHeader.IsEmpty())
        return false;
    LockRequisition();
    ReqDetail.CheckBrowseMode();
    if (ReqHeader.FieldByName(QStringLiteral("postatus")).AsInteger() >= 2) {
        dialogs().warning(
            QStringLiteral("There are completed lines on this requisition and it cannot be deleted"));
        UpdateHeaderStatus();
        return false;
    }
    if (!dialogs().confirmYesNo(QStringLiteral("Do you want to permanently delete this requisition "))) {
        UpdateHeaderStatus();
        return false;
    }
    // Read before the delete, since afterwards the header stands on another record or none, and
    // the lock must be released under this number.
    const QString number = HeaderText("requisitionno").trimmed();
    TtbDatabase& database = *ReqDetail.Database();
    // Lifts the filter on processed lines so that the loop reaches those too; the former setting
    // is put back on success and on failure.
    const bool hidden = FilterProcessedLines(false);
    try {
        TransactionGuard transaction(database);
        for (ReqDetail.First(); !ReqDetail.IsEmpty(); ReqDetail.First()) {
            // Must come before the line's own delete, which moves the cursor and with it the line
            // number read here.
            deleteLineNotes(database, ReqDetail.FieldByName(QStringLiteral("Reqlineno")).AsInteger());
            ReqDetail.Delete();
        }
        ReqHeader.Delete();
        transaction.Commit();
    } catch (...) {
        orders::RereadAfterRollback(ReqHeader);
        orders::RereadAfterRollback(ReqDetail);
        FilterProcessedLines(hidden);
        throw;
    }
    FilterProcessedLines(hidden);
    UnlockRequisition(number);
    // Called by hand because a delete does not post the header.
    ReqHeaderAfterPost(ReqHeader);
    if (!ReqHeader.IsEmpty())
        UpdateHeaderStatus();
    return true;
}

// An empty selection means the current line. A completed current line raises an exception, while
// completed lines within a selection are skipped, counted and reported once at the end.
void TRequDM::DeleteLines(const std::vector<TBookmark>& selected)
{
    LockRequisition();
    // A line still being entered is only dropped; the selection is then left untouched.
    if (ReqDetail.State() == TDataSetState::dsInsert) {
        ReqDetail.Cancel();
        return;
    }
    ReqDetail.CheckBrowseMode();
    if (ReqDetail.IsEmpty())
        return;
    TtbDatabase& database = *ReqDetail.Database();
    const auto deleteCurrent = [&] {
        deleteLineNotes(database, ReqDetail.FieldByName(QStringLiteral("Reqlineno")).AsInteger());
        ReqDetail.Delete();
    };
    int kept = 0;
    if (selected.empty() && lineCompleted(ReqDetail))
        throw Exception(QStringLiteral("This line has been completed and therefore cannot be deleted."));
    try {
        TransactionGuard transaction(database);
        if (selected.empty()) {
            deleteCurrent();
        } else {
            for (const TBookmark& row : selected) {
                // A bookmark may no longer lead to a row, so such entries are passed over without
                // being counted as kept.
                if (!ReqDetail.BookmarkValid(row))
                    continue;
                ReqDetail.GotoBookmark(row);
                if (lineCompleted(ReqDetail))
                    ++kept;
                else
                    deleteCurrent();
            }
        }
        transaction.Commit();
    } catch (...) {
        orders::RereadAfterRollback(ReqDetail);
        throw;
    }
    if (!selected.empty()) {
        // The selection still holds bookmarks of rows that are now gone.
        view_.ClearLineSelection();
        if (kept > 0)
            dialogs().warning(QStringLiteral("Some lines were not deleted as they have been completed."));
    }
    UpdateRequisitionTotals();
    UpdateHeaderStatus();
}

bool TRequDM::IsSortableField(const QString& field)
{
    const QString upper = field.toUpper();
    return std::any_of(std::begin(sortableFields), std::end(sortableFields),
        [&](const char* name) { return upper == QLatin1String(name); });
}

// Renumbers ReqRowNo for the whole requisition instead of sorting a view, so the order lasts. An
// empty number or a field outside the sortable list does nothing.
void TRequDM::SortRequisitionLines(const QString& field, int direction)
{
    const QString number = HeaderText("requisitionno").trimmed();
    if (number.isEmpty() || !IsSortableField(field))
        return;
    GFDM->LockDocument(DocumentType::Requisition, number, QStringLiteral("Requisition"));
    // Stores a pending line edit first, because the sort reads the lines through a table of its
    // own.
    ReqDetail.CheckBrowseMode();
    const TField* sortField = ReqDetail.FindField(field);
    if (sortField == nullptr)
        return;
    // The description column is sorted by the shortdescription field.
    const QString sortName
        = sortField->FieldName().compare(QLatin1String("description"), Qt::CaseInsensitive) == 0
        ? QStringLiteral("shortdescription")
        : sortField->FieldName();
    // Remembered by line number, which the sort leaves alone, unlike the row number; 0 means there
    // was no line.
    const int currentLine
        = ReqDetail.IsEmpty() ? 0 : ReqDetail.FieldByName(QStringLiteral("Reqlineno")).AsInteger();
    ScopedFlag sorting(ReqSortMode);
    TtbDatabase& database = *ReqDetail.Database();
    try {
        TransactionGuard transaction(database);
        // A header already in edit or insert goes on as it is, and the Post below stores its other
        // pending changes too.
        if (ReqHeader.State() == TDataSetState::dsBrowse)
            ReqHeader.Edit();
        ReqHeader.FieldByName(QStringLiteral("retrule"))
            .SetAsString(direction == ascending ? QStringLiteral("DOWN") : QStringLiteral("UP"));
        ReqHeader.Post();

        // The lines in their present row order, then stably by the field:
        // lines of equal value keep the order they had.
        TtbTable rows(&database);
        rows.SetTableName(QStringLiteral("reqdetail"));
        rows.SetIndexFieldNames(QStringLiteral("requisitionno;ReqRowNo"));
        rows.Open();
        rows.SetRange({ number }, { number });
        // Values and bookmarks are collected before any write: ReqRowNo is part of the index being
        // walked, so renumbering during the walk would move rows under the cursor.
        std::vector<std::pair<QVariant, TBookmark>> order;
        for (rows.First(); !rows.Eof(); rows.Next())
            order.emplace_back(rows.FieldByName(sortName).Value(), rows.GetBookmark());
        std::stable_sort(order.begin(), order.end(),
            [](const auto& a, const auto& b) { return sortsBefore(a.first, b.first); });
        // Turns the whole list round, ties included: rows 1, 2, 3 with values A, B, B come out as
        // 3, 2, 1.
        if (direction != ascending)
            std::reverse(order.begin(), order.end());
        // Row numbers start at 1 and run without gaps, whatever they were before.
        int rowNo = 0;
        for (const auto& [value, row] : order) {
            rows.GotoBookmark(row);
            rows.Edit();
            rows.FieldByName(QStringLiteral("ReqRowNo")).SetAsInteger(++rowNo);
            rows.Post();
        }
        rows.Close();
        transaction.Commit();
    } catch (...) {
        orders::RereadAfterRollback(ReqHeader);
        orders::RereadAfterRollback(ReqDetail);
        throw;
    }
    ReqDetail.Refresh();
    if (currentLine > 0)
        ReqDetail.Locate(QStringLiteral("Reqlineno"), currentLine);
}
