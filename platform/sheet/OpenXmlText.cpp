/*
 * Turns text into its _xHHHH_ spelling and back, in one left-to-right pass each way. Both
 * directions ask escapeAt what counts as an escape, so a literal text that unescapeText would
 * decode is one whose underscore escapeText has already escaped.
 */
#include "platform/sheet/OpenXmlText.h"

namespace sheet::openxml {

namespace {

constexpr qsizetype escapeLength = 7; // _xHHHH_

// The character of the escape at `at`, or -1 when there is none.
int escapeAt(QStringView text, qsizetype at)
{
    // The length test comes first: it keeps the fixed offsets up to at + 6 inside the text.
    if (text.size() - at < escapeLength || text[at] != u'_' || text[at + 1] != u'x' || text[at + 6] != u'_')
        return -1;
    int code = 0;
    for (const QChar c : text.mid(at + 2, 4)) {
        const int digit = QChar::isDigit(c.unicode()) ? c.unicode() - u'0'
            : (c.toLower() >= u'a' && c.toLower() <= u'f') ? c.toLower().unicode() - u'a' + 10
                                                            : -1;
        if (digit < 0)
            return -1;
        code = code * 16 + digit;
    }
    return code;
}

bool needsEscape(QChar c)
{
    const auto code = c.unicode();
    return (code < 0x20 && code != u'\t' && code != u'\n') || code == 0xFFFE || code == 0xFFFF;
}

}

QString unescapeText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const int code = escapeAt(text, i);
        if (code < 0) {
            out += text[i++];
            continue;
        }
        out += QChar(char16_t(code));
        // Skips the whole escape, so a decoded underscore cannot start another one:
        // "_x005F_x000D_" gives back the literal "_x000D_".
        i += escapeLength;
    }
    return out;
}

QString escapeText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (needsEscape(c) || (c == u'_' && escapeAt(text, i) >= 0))
            out += QStringLiteral("_x") + QString::number(c.unicode(), 16).rightJustified(4, u'0').toUpper() + u'_';
        else
            out += c;
    }
    return out;
}

}
