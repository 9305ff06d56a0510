/*
 * Gives the base dialog its captions in the order of Entry, which NoteIndex is compared with.
 */
#include "inquiries/forms/UPOInqNoteSelect.h"

TPOInqNoteSelect::TPOInqNoteSelect(QWidget* parent)
    : TPONoteSelect(parent,
          { QStringLiteral("Purchase Order Header Note"), QStringLiteral("Purchase Order Line Note"),
              QStringLiteral("Change Order Note"), QStringLiteral("Change Order Line Note") })
{
}
