// Notes of an order: the header note in the memo or rich-text editor, and the
// note and file links of the current line in TAttachments, over PODETNT and
// PODTATCH tied to the line by its line id. A line's notes flag says whether
// it has either.
#include "orders/forms/UPOEntry.h"

#include "data/ControlSettings.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/forms/OrderLineNotes.h"
#include "data/forms/UPONoteSelect.h"
#include "orders/forms/OrderHeaderNote.h"
#include "platform/db/Field.h"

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
    EditOrderHeaderNote(this, data_->POHeader,
        { QStringLiteral("Order Note (F2 to Close)"), QStringLiteral("Order Note"), headerNoteLength, false },
        RunDialog);
}

void TPOEntry::LineNoteClick() { EditOrderLineNote(this, data_->dsPODetail, RunDialog); }
