#include "platform/core/TextLines.h"

#include <algorithm>

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Views of literals, so that a caller's static initialisation may use them.
constexpr QByteArrayView utf8Mark("\xEF\xBB\xBF", 3);
constexpr QByteArrayView utf16LittleMark("\xFF\xFE", 2);
constexpr QByteArrayView utf16BigMark("\xFE\xFF", 2);

QString decodeAs(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

}

DecodedText DecodeTextFile(const QByteArray& bytes)
{
    if (bytes.startsWith(utf16LittleMark))
        return { decodeAs(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2)),
            TextEncoding::Utf16LittleEndian };
    if (bytes.startsWith(utf16BigMark))
        return { decodeAs(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2)), TextEncoding::Utf16BigEndian };
    const bool marked = bytes.startsWith(utf8Mark);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(marked ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes));
    if (!utf8.hasError())
        return { text, marked ? TextEncoding::Utf8WithMark : TextEncoding::Utf8 };
    return { QString::fromLatin1(bytes), TextEncoding::Latin1 };
}

QByteArray EncodeTextFile(const QString& text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return text.toUtf8();
    case TextEncoding::Utf8WithMark:
        return utf8Mark.toByteArray() + text.toUtf8();
    case TextEncoding::Utf16LittleEndian:
        return utf16LittleMark.toByteArray() + QByteArray(QStringEncoder(QStringConverter::Utf16LE).encode(text));
    case TextEncoding::Utf16BigEndian:
        return utf16BigMark.toByteArray() + QByteArray(QStringEncoder(QStringConverter::Utf16BE).encode(text));
    case TextEncoding::Latin1:
        return text.toLatin1();
    }
    return text.toUtf8();
}

QStringList SplitTextLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines << text.mid(start);
    return lines;
}

QList<TextLineSpan> SplitTextLineSpans(const QByteArray& bytes)
{
    const DecodedText decoded = DecodeTextFile(bytes);
    const QString& text = decoded.text;
    qsizetype at = 0;
    qsizetype unit = 1;
    switch (decoded.encoding) {
    case TextEncoding::Utf8WithMark:
        at = utf8Mark.size();
        break;
    case TextEncoding::Utf16LittleEndian:
    case TextEncoding::Utf16BigEndian:
        at = utf16LittleMark.size();
        unit = 2;
        break;
    case TextEncoding::Utf8:
    case TextEncoding::Latin1:
        break;
    }
    const bool utf8
        = decoded.encoding == TextEncoding::Utf8 || decoded.encoding == TextEncoding::Utf8WithMark;
    // The bytes a character took: a pair of surrogates, four in UTF-8, is
    // counted at its first.
    const auto bytesOf = [utf8, unit](QChar c) -> qsizetype {
        if (!utf8)
            return unit;
        const char16_t code = c.unicode();
        if (code < 0x80)
            return 1;
        if (code < 0x800)
            return 2;
        if (c.isHighSurrogate())
            return 4;
        return c.isLowSurrogate() ? 0 : 3;
    };
    QList<TextLineSpan> lines;
    qsizetype start = 0;
    qsizetype startByte = at;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') {
            at += bytesOf(c);
            continue;
        }
        const QString line = text.mid(start, i - start);
        const qsizetype textEnd = std::min(at, bytes.size());
        at += unit;
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n') {
            ++i;
            at += unit;
        }
        // A UTF-16 file of an odd length ends in half a character.
        lines.append({ line, startByte, textEnd, std::min(at, bytes.size()) });
        start = i + 1;
        startByte = at;
    }
    if (start < size)
        lines.append({ text.mid(start), startByte, bytes.size(), bytes.size() });
    return lines;
}

QString DominantLineEnd(const QString& text)
{
    qsizetype crlf = 0, lf = 0, cr = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (text.at(i) == u'\r') {
            if (i + 1 < size && text.at(i + 1) == u'\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        } else if (text.at(i) == u'\n') {
            ++lf;
        }
    }
    if (lf > crlf && lf >= cr)
        return QStringLiteral("\n");
    if (cr > crlf && cr > lf)
        return QStringLiteral("\r");
    return QStringLiteral("\r\n");
}

bool LooksLikeUtf16WithoutMark(const QByteArray& bytes)
{
    if (bytes.size() < 2 || bytes.startsWith(utf16LittleMark) || bytes.startsWith(utf16BigMark))
        return false;
    // The first characters decide: a file of one-byte text holds no NUL.
    constexpr qsizetype kLooked = 512;
    const qsizetype pairs = std::min(bytes.size(), kLooked) / 2;
    qsizetype evenNuls = 0, oddNuls = 0;
    for (qsizetype pair = 0; pair < pairs; ++pair) {
        evenNuls += bytes.at(2 * pair) == '\0' ? 1 : 0;
        oddNuls += bytes.at(2 * pair + 1) == '\0' ? 1 : 0;
    }
    return std::max(evenNuls, oddNuls) * 2 > pairs;
}
