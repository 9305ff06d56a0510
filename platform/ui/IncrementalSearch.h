#pragma once
// Incremental search of lookup lists: each change of the search text moves the
// list to the first record whose search field begins with the text, ignoring
// case. Host codes are stored right-justified in fixed widths, so a typed code
// may only be found with blanks in front of it; the pickers try the forms
// below in turn. Every function moves the data set only when it finds a
// record (a scroll, with its events) and returns whether it did; an empty
// text finds nothing and moves nothing.

#include <QString>

class TDataSet;

// The text as typed, at the start of the field.
bool SearchPartial(TDataSet& dataSet, const QString& field, const QString& text);

// The text, then with one, two, ... maxBlanks blanks in front of it.
bool SearchWithLeadingBlanks(TDataSet& dataSet, const QString& field, const QString& text, int maxBlanks);

// The text right-justified to width (blanks in front up to width
// characters), then with one leading blank fewer each time, down to the text
// itself. A text as long as width or longer is sought as it is.
bool SearchRightJustified(TDataSet& dataSet, const QString& field, const QString& text, int width);
