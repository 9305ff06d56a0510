#pragma once
// Host keys as the host stores them: fixed widths, right-justified where the
// host right-justifies a code.

#include <QString>

namespace HostKeys {

// The last width characters of width blanks followed by text.
QString rightJustify(const QString& text, int width);

// Not empty after trimming, none of - / \ . * +, only digits, blanks and $ ( ),
// and at least one digit.
bool isWholeNumber(const QString& text);

// A whole number right-justified (trimmed first), any other text unchanged:
// order numbers as commitment keys (12), change-order numbers (5), AP invoice
// numbers (15).
QString rightJustifyWholeNumber(const QString& text, int width);

// A vendor code: a whole number right-justified to 10, any other text trimmed.
QString vendor(const QString& text);

// Only the letters A-Z, a-z and the digits of text.
QString lettersAndDigits(const QString& text);

}
