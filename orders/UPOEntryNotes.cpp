// Notes of an order: the header note in the memo or rich-text editor, and the
// note and file links of the current line in TAttachments, over PODETNT and
// PODTATCH tied to the line by its line id. A line's notes flag says whether
// it has either.
#include "orders/UPOEntry.h"

#include <QDateTime>

#include "data/ControlSettings.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/forms/OrderLineNotes.h"
#include "data/forms/UPONoteSelect.h"
#include "platform/db/Field.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/MemoDialog.h"

namespace {

constexpr int headerNoteLength = 32000;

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

void TPOEntry::LineNoteClick() { EditOrderLineNote(this, data_->dsPODetail, RunDialog); }
