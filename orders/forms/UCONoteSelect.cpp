/*
 * Hands the base dialog its four captions, whose order must match the Entry enum.
 */
#include "orders/forms/UCONoteSelect.h"

TCONoteSelect::TCONoteSelect(QWidget* parent)
    : TPONoteSelect(parent,
        { QStringLiteral("Change Order Note"), QStringLiteral("Change Order Line Note"),
            QStringLiteral("Purchase Order Header Note"), QStringLiteral("Purchase Order Line Note") })
{
}
