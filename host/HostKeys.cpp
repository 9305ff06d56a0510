/*
 * Text helpers for host keys. Both conditional justifiers rely on isWholeNumber, so numbers get a
 * fixed width while codes containing letters are never padded.
 */
#include "host/HostKeys.h"

namespace HostKeys {

QString rightJustify(const QString& text, int width)
{
    // Width 5 turns "42" into three blanks and 42; text longer than width loses its leading
    // characters.
    const QString padded = QString(width, u' ') + text;
    return padded.right(width);
}

bool isWholeNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Signs alone, such as "$()", pass the loop but are no number.
    bool digit = false;
    for (const QChar c : trimmed) {
        if (c.isDigit() && c.unicode() < 128)
            digit = true;
        else if (c != u'$' && c != u'(' && c != u')' && c != u' ')
            return false;
    }
    return digit;
}

QString rightJustifyWholeNumber(const QString& text, int width)
{
    return isWholeNumber(text) ? rightJustify(text.trimmed(), width) : text;
}

QString vendor(const QString& text)
{
    return isWholeNumber(text) ? rightJustify(text.trimmed(), 10) : text.trimmed();
}

QString lettersAndDigits(const QString& text)
{
    QString kept;
    for (const QChar c : text)
        if (c.unicode() < 128 && c.isLetterOrNumber())
            kept += c;
    return kept;
}

}
