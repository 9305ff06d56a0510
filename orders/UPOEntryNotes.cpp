// Notes of an order: the header note in the memo or rich-text editor, and the
// note and file links of the current line in TAttachments, over PODETNT and
// PODTATCH tied to the line by its line id. A line's notes flag says whether
// it has either.
#include "orders/UPOEntry.h"

#include <QDateTime>

#include "data/ControlSettings.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/forms/UAttachments.h"
#include "data/forms/UPONoteSelect.h"
#include "platform/db/Field.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/MemoDialog.h"

namespace {

constexpr int headerNoteLength = 32000;

// A view of its own over a line note file, following the current line.
void tieToLine(TtbTable& table, const TtbTable& shared, TDataSource& lines)
{
    table.SetDatabase(shared.Database());
    table.SetTableName(shared.TableName());
    table.SetIndexFieldNames(QStringLiteral("polineno"));
    table.SetMasterSource(&lines);
    table.SetMasterFields(QStringLiteral("polineno"));
}

}

void TPOEntry::NotesClick()
{
    TPONoteSelect select(this);
    if (RunDialog(select) != QDialog::Accepted)
        return;
    if (select.NoteIndex() == 0)
        HeaderNoteClick();
    else
        LineNoteClick();
}

void TPOEntry::HeaderNoteClick()
{
    TDataSet& header = data_->POHeader;
    if (IsBlank(header.FieldByName(QStringLiteral("ponumber")).AsString())
        || IsBlank(header.FieldByName(QStringLiteral("supplier")).AsString()))
        return;
    header.Edit();
    TField& note = header.FieldByName(QStringLiteral("pohnote"));
    if (note.AsString().isEmpty())
        note.SetAsString(QStringLiteral(" "));
    QString text = note.AsString();
    if (!UseRichText) {
        if (text.trimmed().isEmpty())
            text.clear();
        // Each sitting is stamped, so that the note reads as a log.
        const QDateTime now = QDateTime::currentDateTime();
        text += (text.isEmpty() || text.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\n"))
            + now.date().toString(FormatSettings::ShortDateFormat()) + QLatin1Char(' ')
            + now.time().toString(FormatSettings::LongTimeFormat()) + QLatin1Char('\n');
    }
    TMemoDialog editor(
        UseRichText ? QStringLiteral("Order Note") : QStringLiteral("Order Note (F2 to Close)"), UseRichText,
        headerNoteLength, this);
    editor.SetText(text);
    if (RunDialog(editor) == QDialog::Accepted)
        note.SetAsString(editor.Text());
}

void TPOEntry::LineNoteClick()
{
    TDataSet& lines = data_->PODetail;
    if (!lines.Active() || lines.FieldByName(QStringLiteral("polineno")).AsInteger() <= 0)
        return;
    TtbTable notes, files;
    tieToLine(notes, QZDM->podetnt, data_->dsPODetail);
    tieToLine(files, QZDM->podtatch, data_->dsPODetail);
    TDataSource notesSource(&notes);
    TDataSource filesSource(&files);
    TAttachments dialog(this);
    dialog.SetNoteField(QStringLiteral("POLineNote"));
    dialog.NoteSource = &notesSource;
    dialog.AttachmentSource = &filesSource;
    dialog.OpenSources();
    dialog.setWindowTitle(QStringLiteral("Order Line Note"));
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    const bool hasNotes = !notes.IsEmpty() || !files.IsEmpty();
    TField& flag = lines.FieldByName(QStringLiteral("notesflag"));
    if (flag.AsBoolean() != hasNotes) {
        lines.Edit();
        flag.SetAsBoolean(hasNotes);
    }
}
