// The requisition window's commands on whole requisitions and lines that
// open dialogs: deleting, the notes and file links, the item master, the
// line zoom and the reorder button.
#include "requisitions/forms/URequ.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/forms/UAttachments.h"
#include "data/forms/UPONoteSelect.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/LookupDialog.h"
#include "platform/ui/MemoDialog.h"
#include "requisitions/forms/UREQDetailZoom.h"
#include "shell/TaskWindows.h"

namespace {

constexpr int headerNoteLength = 2048;

// A view of its own over a line note file, following the current line.
void tieToLine(TtbTable& table, const char* file, const TtbTable& lines, TDataSource& lineSource)
{
    // Pairs the note file's polineno with the Reqlineno of the current line: the first is the
    // index field, the second the master field, so the two must change together. The table is not
    // opened here.
    table.SetDatabase(lines.Database());
    table.SetTableName(QLatin1String(file));
    table.SetIndexFieldNames(QStringLiteral("polineno"));
    table.SetMasterSource(&lineSource);
    table.SetMasterFields(QStringLiteral("Reqlineno"));
}

}

void TRequisition::VoidPOClick()
{
    // A false result leaves the list and the grid as they were; only a reported deletion refreshes
    // them.
    if (dm_->DeleteRequisition()) {
        dm_->REQList.Refresh();
        EnableGrid();
    }
}

void TRequisition::DeleteLineClick() { dm_->DeleteLines(ReqGrid->SelectedRows()); }

void TRequisition::NoteBtnClick()
{
    // The order of these captions gives NoteIndex its meaning: 0 is the header note, and any other
    // index goes to the line note. A new caption needs its own branch below.
    TPONoteSelect select(
        this, { QStringLiteral("Requ. Header Note"), QStringLiteral("Requ. Detail Line Note") });
    if (RunDialog(select) != QDialog::Accepted)
        return;
    if (select.NoteIndex() == 0)
        HeaderNoteClick();
    else
        LineNoteClick();
}

void TRequisition::HeaderNoteClick()
{
    TDataSet& header = dm_->ReqHeader;
    if (IsBlank(header.FieldByName(QStringLiteral("requisitionno")).AsString()))
        return;
    // A header already in edit or insert keeps its state and its pending values; only a browsing
    // one has to be switched before the note can be written.
    if (header.State() == TDataSetState::dsBrowse)
        header.Edit();
    TField& note = header.FieldByName(QStringLiteral("reqnote"));
    if (note.AsString().isEmpty())
        note.SetAsString(QStringLiteral(" "));
    TMemoDialog editor(QStringLiteral("Requisition Note"), UseRichText, headerNoteLength, this);
    editor.SetText(note.AsString());
    // The text reaches the field but is not posted here. The header stays in edit until a later
    // step posts it, such as entering the grid or starting a reorder.
    if (RunDialog(editor) == QDialog::Accepted)
        note.SetAsString(editor.Text());
}

void TRequisition::LineNoteClick()
{
    TtbTable& lines = dm_->ReqDetail;
    // The notes are found by line number, so a line whose number is still zero has nothing to tie
    // them to and the command ends silently.
    if (!lines.Active() || lines.IsEmpty() || lines.FieldByName(QStringLiteral("Reqlineno")).AsInteger() <= 0)
        return;
    // Settles the pending edit of the line first, so that the note tables follow a line that is no
    // longer changing.
    lines.CheckBrowseMode();
    // Tables and sources live only for this call. The sources are declared after the tables they
    // point to and so are destroyed before them.
    TtbTable notes, files;
    tieToLine(notes, "reqdetnote", lines, dm_->dsReqDetail);
    tieToLine(files, "reqdetattach", lines, dm_->dsReqDetail);
    TDataSource notesSource(&notes);
    TDataSource filesSource(&files);
    ShowAttachments(
        this, notesSource, filesSource, QStringLiteral("polinenote"), QStringLiteral("Requisition Line Note"), RunDialog);
}

void TRequisition::EditItemClick()
{
    TDataSet& lines = dm_->ReqDetail;
    if (!lines.Active() || lines.IsEmpty())
        return;
    // The item master opens modally on the line's item through the
    // registry of record windows; the line reads its item again afterwards.
    EditRecordModally(QStringLiteral("TItemMaster"), QStringLiteral("Item"),
        lines.FieldByName(QStringLiteral("itemcode")).AsString().trimmed(), this, RunDialog);
    // These steps run however the item window was closed. The line goes into edit before its item
    // is read, and the unit check comes last so that it sees the line as the item step left it.
    dm_->EnsureLineEdit();
    dm_->ResolveLineItem();
    dm_->CheckLineUOM();
}

void TRequisition::ReqGridIButtonClick()
{
    TDataSet& lines = dm_->ReqDetail;
    // An empty grid still passes while its first line is being inserted.
    if (!lines.Active() || (lines.IsEmpty() && lines.State() != TDataSetState::dsInsert))
        return;
    TREQDetailZoom zoom(lines, this);
    RunDialog(zoom);
    RepaintGrid();
}

void TRequisition::BTnMINMAXClick()
{
    dm_->ReqDetail.CheckBrowseMode();
    TDataSet& header = dm_->ReqHeader;
    // Reads the header anew at each call, because NewReqClick can change the number between the
    // first test and the second.
    const auto numbered
        = [&header] { return !IsBlank(header.FieldByName(QStringLiteral("requisitionno")).AsString()); };
    if (header.State() != TDataSetState::dsBrowse && numbered())
        header.Post();
    dm_->LockRequisition();
    if (dialogs().confirmYesNo(
            QStringLiteral("Do you want to create a new requisition for the reorder details"))) {
        // The new requisition is locked in its turn, then given a location. Cancelling the
        // location list ends the command before any reorder.
        NewReqClick();
        dm_->LockRequisition();
        if (!ReorderLocListCloseDialog())
            return;
    }
    // Lines need a stored requisition to belong to.
    if (!numbered()) {
        dialogs().warning(QStringLiteral("Requisition Number can not be blank"));
        return;
    }
    if (IsBlank(header.FieldByName(QStringLiteral("stocklocation")).AsString())) {
        dialogs().warning(QStringLiteral("The stock location cannot be blank."));
        return;
    }
    dm_->MinMaxReorder();
}

bool TRequisition::ReorderLocListCloseDialog()
{
    TtbTable& locations = QZDM->Locations;
    // The list works on the shared Locations table, and the choice is simply the record it stands
    // on when the dialog is accepted. An empty table has no such record and counts as a cancel.
    openIfClosed(locations);
    TDataSource source(&locations);
    TLookupDialog picker(this);
    picker.setWindowTitle(QStringLiteral("Location"));
    picker.SetLookupSource(&source);
    picker.Grid->SetSelected(
        { QStringLiteral("location\t10\tLocation"), QStringLiteral("description\t30\tDescription") });
    if (RunDialog(picker) != QDialog::Accepted || locations.IsEmpty())
        return false;
    TDataSet& header = dm_->ReqHeader;
    // Posted at once, so the caller's check of the stock location reads the stored choice.
    header.Edit();
    header.FieldByName(QStringLiteral("stocklocation"))
        .SetAsString(locations.FieldByName(QStringLiteral("location")).AsString());
    header.Post();
    return true;
}

void TRequisition::ShowProgress(const QString& caption, int steps)
{
    // With 4 steps the bar runs from 0 to 4 and four calls of AdvanceProgress fill it. Qt shows a
    // busy bar when steps is 0.
    GaugeLabel->setText(caption);
    GaugeLabel->show();
    Gauge->setRange(0, steps);
    Gauge->setValue(0);
    Gauge->show();
}

// Qt ignores a value beyond the range, so extra calls leave a full bar as it is.
void TRequisition::AdvanceProgress() { Gauge->setValue(Gauge->value() + 1); }

void TRequisition::HideProgress()
{
    GaugeLabel->hide();
    Gauge->hide();
}

