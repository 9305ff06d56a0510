/*
 * Parses an edit mask once into a row of places, one per shown character, and converts between
 * stored values and shown text by walking that row. The constructor fills the places, and the
 * other methods only read them. Display and Value go opposite ways over the same places, so both
 * must treat literals by the same saveLiterals_ setting. Places are counted with the literals
 * included, and a mask without places passes text through unchanged. MaskedText and MaskedCodeText
 * build a mask for a single call and keep nothing.
 */
#include "platform/db/EditMask.h"

#include <QStringList>

#include "platform/db/Field.h"

namespace {

// The mask split at its unescaped ";" (at most three parts).
QStringList maskParts(const QString& mask)
{
    // Starting with one empty part keeps back() here and front() in the constructor valid for an
    // empty mask.
    QStringList parts { QString() };
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        // The backslash stays with its character, because the constructor still has to see that
        // the character is a literal. With three parts already there, a further ";" is ordinary
        // text of the third.
        if (c == QLatin1Char('\\') && i + 1 < mask.size()) {
            parts.back() += c;
            parts.back() += mask.at(++i);
        } else if (c == QLatin1Char(';') && parts.size() < 3) {
            parts << QString();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

}

EditMask::EditMask(const QString& mask)
{
    const QStringList parts = maskParts(mask);
    // Only a second part of exactly "0" turns literals off; an empty one, as in "AA;;_", leaves
    // them stored.
    if (parts.size() > 1)
        saveLiterals_ = parts[1] != QLatin1String("0");
    if (parts.size() > 2 && !parts[2].isEmpty())
        blank_ = parts[2].front();
    const QString& body = parts.front();
    Case caseMode = Case::Keep;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        Place place;
        // The case is taken before the character is read, so ">" or "<" acts on the places after
        // it. Characters that only switch a mode use continue and so add no place.
        place.caseMode = caseMode;
        switch (c.toLatin1()) {
        case '!':
            continue;
        case '>':
            caseMode = Case::Upper;
            continue;
        case '<':
            if (i + 1 < body.size() && body.at(i + 1) == QLatin1Char('>')) {
                ++i;
                caseMode = Case::Keep;
            } else {
                caseMode = Case::Lower;
            }
            continue;
        case '\\':
            // A backslash that ends the mask has nothing to escape and stands for itself.
            place.literal = i + 1 < body.size() ? body.at(++i) : c;
            break;
        case 'L':
        case 'l':
            place.kind = Kind::Letter;
            break;
        case 'A':
        case 'a':
            place.kind = Kind::LetterOrDigit;
            break;
        case 'C':
        case 'c':
            place.kind = Kind::Any;
            break;
        case '0':
        case '9':
            place.kind = Kind::Digit;
            break;
        case '#':
            place.kind = Kind::DigitOrSign;
            break;
        case '_':
            place.literal = QLatin1Char(' ');
            break;
        default:
            place.literal = c;
        }
        if (place.kind != Kind::Literal)
            place.required = c == QLatin1Char('L') || c == QLatin1Char('A') || c == QLatin1Char('C')
                || c == QLatin1Char('0');
        places_.push_back(place);
    }
}

bool EditMask::Accepts(int place, QChar c) const
{
    if (place < 0 || place >= int(places_.size()))
        return false;
    const Place& p = places_[std::size_t(place)];
    // Blanks are settled before the kinds, so an input place takes one even when it is required;
    // IsComplete is what insists on required places. A literal place refuses a blank even if its
    // literal is one.
    if (c == QLatin1Char(' ') || c == blank_)
        return p.kind != Kind::Literal;
    switch (p.kind) {
    case Kind::Literal:
        return c == p.literal;
    case Kind::Letter:
        return c.isLetter();
    case Kind::LetterOrDigit:
        return c.isLetterOrNumber();
    case Kind::Any:
        return c.isPrint();
    case Kind::Digit:
        return c.isDigit();
    case Kind::DigitOrSign:
        return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
    }
    return false;
}

QString EditMask::Display(const QString& value) const
{
    if (IsEmpty())
        return value;
    // With "AA\-AA;0;_" the value "AB12" shows as "AB-12", and "AB" as "AB-" and two blanks.
    // Missing characters show as spaces rather than as blank_, and characters beyond the last
    // input place are not shown.
    QString text;
    qsizetype next = 0;
    for (const Place& place : places_) {
        if (place.kind == Kind::Literal) {
            text += place.literal;
            // A stored literal uses up one character of the value, whatever it is, while the
            // mask's own literal is shown. Without this step the characters after it would shift
            // by one place.
            if (saveLiterals_ && next < value.size())
                ++next;
            continue;
        }
        QChar c = next < value.size() ? value.at(next++) : QLatin1Char(' ');
        if (place.caseMode == Case::Upper)
            c = c.toUpper();
        else if (place.caseMode == Case::Lower)
            c = c.toLower();
        text += c;
    }
    return text;
}

QString EditMask::Value(const QString& text) const
{
    if (IsEmpty())
        return text;
    QString value;
    for (std::size_t i = 0; i < places_.size(); ++i) {
        // A text shorter than the mask reads as if filled with spaces. With "AA\-AA;0;_" the text
        // "A_-1_" becomes "A 1 " and is stored as "A 1": the inner blank keeps the 1 in its place.
        const QChar c = qsizetype(i) < text.size() ? text.at(qsizetype(i)) : QLatin1Char(' ');
        if (places_[i].kind == Kind::Literal && !saveLiterals_)
            continue;
        value += c == blank_ && places_[i].kind != Kind::Literal ? QLatin1Char(' ') : c;
    }
    while (value.endsWith(QLatin1Char(' ')))
        value.chop(1);
    return value;
}

QString EditMask::TypedValue(const QString& text) const
{
    if (IsEmpty())
        return text;
    // The length is compared first, which keeps at(i) within the text in the loop. For
    // "AA\-AA;0;_" the text "AB-12" has the shape and gives "AB12"; "AB12" is one short and is
    // returned trimmed.
    bool shaped = text.size() == qsizetype(places_.size());
    for (std::size_t i = 0; shaped && i < places_.size(); ++i)
        shaped = places_[i].kind != Kind::Literal || text.at(qsizetype(i)) == places_[i].literal;
    return shaped ? Value(text) : text.trimmed();
}

bool EditMask::IsComplete(const QString& text) const
{
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const Place& place = places_[i];
        if (place.kind == Kind::Literal)
            continue;
        const QChar c = qsizetype(i) < text.size() ? text.at(qsizetype(i)) : QLatin1Char(' ');
        const bool blank = c == QLatin1Char(' ') || c == blank_;
        // Accepts lets a blank through, so the required test has to stand beside it. Places past
        // the end of the text count as blank, and an empty mask is complete with any text.
        if ((blank && place.required) || !Accepts(int(i), c))
            return false;
    }
    return true;
}

QString EditMask::QtInputMask() const
{
    if (IsEmpty())
        return QString();
    QString mask;
    for (const Place& place : places_) {
        if (place.kind == Kind::Literal) {
            // Every literal is escaped, as QLineEdit would otherwise read some of them as mask
            // characters of its own.
            mask += QLatin1Char('\\');
            mask += place.literal;
        } else {
            // The "!" ends the case conversion after its one place, so neighbours don't inherit
            // it: ">L<l;0;_" becomes ">x!<x!;_". The x permits a character without requiring one.
            mask += place.caseMode == Case::Upper ? QLatin1String(">x!")
                : place.caseMode == Case::Lower   ? QLatin1String("<x!")
                                                  : QLatin1String("x");
        }
    }
    return mask + QLatin1Char(';') + blank_;
}

QString MaskedText(const TField& field)
{
    if (field.EditMask().isEmpty())
        return field.DisplayText();
    return MaskedCodeText(field.EditMask(), field.AsString());
}

QString MaskedCodeText(const QString& mask, const QString& value)
{
    if (mask.isEmpty())
        return value.trimmed();
    // A blank code has nothing to show but the mask's separators; a code
    // kept right-justified shows without the blanks in front of it.
    if (value.trimmed().isEmpty())
        return QString();
    // Leading blanks are dropped after masking, since before it they hold the characters in their
    // places: "  12" through "AAAA;0;_" shows as "12".
    const QString shown = EditMask(mask).Display(value);
    qsizetype first = 0;
    while (first < shown.size() && shown[first] == QLatin1Char(' '))
        ++first;
    return shown.mid(first);
}
