/*
 * Gives a date box the program's short date format at construction; a later format change leaves
 * existing boxes alone.
 */
#include "platform/ui/DateEdit.h"

#include "platform/db/FormatSettings.h"

TDateEdit::TDateEdit(QWidget* parent)
    : QDateEdit(parent)
{
    setDisplayFormat(FormatSettings::ShortDateFormat());
}

TDateEdit::TDateEdit(const QDate& date, QWidget* parent)
    : QDateEdit(date, parent)
{
    setDisplayFormat(FormatSettings::ShortDateFormat());
}
