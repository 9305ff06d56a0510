/*
 * Turns names into text fit for a message or log line by escaping the characters that could break
 * it. Both overloads walk the name one character at a time and append through appendShown. The
 * byte overload decodes UTF-8 by hand, so that a malformed byte is shown by its value and reading
 * goes on after it.
 */
#include "platform/core/ShownNames.h"

namespace {

bool mustEscape(char32_t c)
{
    // Other_Control takes in DEL and U+0080 to U+009F as well as the codes below the space.
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

void appendShown(QString& shown, char32_t c)
{
    // Controls end at U+009F, so two digits hold them; only U+2028 and U+2029 reach the four-digit
    // form.
    if (!mustEscape(c))
        shown += QString::fromUcs4(&c, 1);
    else if (c <= 0xff)
        shown += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    else
        shown += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
}

// The length of the well-formed UTF-8 sequence at bytes[at] and the
// character it stands for; 0 when none starts there.
int utf8Sequence(const QByteArray& bytes, qsizetype at, char32_t& character)
{
    const auto byte = [&](qsizetype i) { return uchar(bytes.at(i)); };
    const uchar lead = byte(at);
    int length = 0;
    // The smallest value that needs the sequence's length: C0 AF gives 0x2F, below 0x80, and is
    // refused.
    char32_t least = 0;
    if (lead < 0x80) {
        character = lead;
        return 1;
    }
    if ((lead & 0xe0) == 0xc0) {
        length = 2;
        least = 0x80;
        character = lead & 0x1f;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3;
        least = 0x800;
        character = lead & 0x0f;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4;
        least = 0x10000;
        character = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
        character = (character << 6) | (byte(at + i) & 0x3f);
    }
    // Overlong forms, surrogates and values past Unicode are no UTF-8.
    if (character < least || character > 0x10ffff || (character >= 0xd800 && character <= 0xdfff))
        return 0;
    return length;
}

}

QString ShownName(const QString& name)
{
    QString shown;
    for (const char32_t c : name.toUcs4())
        appendShown(shown, c);
    return shown;
}

QString ShownName(const QByteArray& encodedName)
{
    QString shown;
    for (qsizetype at = 0; at < encodedName.size();) {
        char32_t character = 0;
        const int length = utf8Sequence(encodedName, at, character);
        if (length == 0) {
            shown += QStringLiteral("\\x%1").arg(uint(uchar(encodedName.at(at))), 2, 16, QLatin1Char('0'));
            // One byte only, so that a good character behind a bad byte is still read: 41 FF 42
            // shows as A\xffB.
            ++at;
        } else {
            appendShown(shown, character);
            at += length;
        }
    }
    return shown;
}
