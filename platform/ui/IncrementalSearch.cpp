/*
 * Finds records by prefix through Locate, retrying with different numbers of blanks until one form
 * matches.
 */
#include "platform/ui/IncrementalSearch.h"

#include "platform/db/DataSet.h"

bool SearchPartial(TDataSet& dataSet, const QString& field, const QString& text)
{
    if (text.isEmpty())
        return false;
    return dataSet.Locate(field, text, loCaseInsensitive | loPartialKey);
}

bool SearchWithLeadingBlanks(TDataSet& dataSet, const QString& field, const QString& text, int maxBlanks)
{
    // Without this test the loop would go on to seek blanks alone.
    if (text.isEmpty())
        return false;
    for (int blanks = 0; blanks <= maxBlanks; ++blanks)
        if (SearchPartial(dataSet, field, QString(blanks, QLatin1Char(' ')) + text))
            return true;
    return false;
}

bool SearchRightJustified(TDataSet& dataSet, const QString& field, const QString& text, int width)
{
    if (text.isEmpty())
        return false;
    // With width 6 and "123" it tries 3, 2, 1, then 0 blanks; a longer text starts at 0.
    for (int blanks = std::max(0, width - int(text.size())); blanks >= 0; --blanks)
        if (SearchPartial(dataSet, field, QString(blanks, QLatin1Char(' ')) + text))
            return true;
    return false;
}
