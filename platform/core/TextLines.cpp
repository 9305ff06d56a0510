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

// Windows-1252's characters for 0x80-0x9F; the five bytes it leaves
// undefined stand for the C1 controls of their own numbers, as Windows
// reads them. Every other byte is the Latin-1 character of its number.
constexpr char16_t windows1252High[32] = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
    0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
    0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

QString decodeWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        *out++ = QChar(code >= 0x80 && code < 0xA0 ? windows1252High[code - 0x80] : char16_t(code));
    }
    return text;
}

char windows1252Byte(QChar c)
{
    const char16_t code = c.unicode();
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return char(code);
    for (int i = 0; i < 32; ++i)
        if (windows1252High[i] == code)
            return char(0x80 + i);
    return '?';
}

QByteArray encodeWindows1252(const QString& text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (const QChar c : text)
        *out++ = windows1252Byte(c);
    return bytes;
}

// Calls line(start, textEnd, end) for each line of bytes from first on:
// its text from start up to textEnd, its line end (CR LF, LF or CR) up to
// end. CR and LF are never part of a UTF-8 character, so lines are found
// alike in UTF-8 and one-byte text.
template <typename Line>
void forEachByteLine(QByteArrayView bytes, qsizetype first, Line line)
{
    qsizetype start = first;
    const qsizetype size = bytes.size();
    for (qsizetype i = first; i < size; ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        const qsizetype textEnd = i;
        if (c == '\r' && i + 1 < size && bytes.at(i + 1) == '\n')
            ++i;
        line(start, textEnd, i + 1);
        start = i + 1;
    }
    if (start < size)
        line(start, size, size);
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoder works as its result becomes a string.
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

// A line of a file of two encodings: UTF-8 where its bytes are, else
// Windows-1252.
QString decodeLine(QByteArrayView bytes)
{
    if (isUtf8(bytes))
        return decodeAs(QStringConverter::Utf8, bytes);
    return decodeWindows1252(bytes.toByteArray());
}

// Whether bytes, no UTF-8 as a whole, hold a line of UTF-8 beyond ASCII
// besides: then they are a file of two encodings, not one-byte text.
bool holdsUtf8Line(QByteArrayView bytes, qsizetype first)
{
    bool found = false;
    forEachByteLine(bytes, first, [&](qsizetype start, qsizetype textEnd, qsizetype) {
        const QByteArrayView text = bytes.sliced(start, textEnd - start);
        found = found || (!isAscii(text) && isUtf8(text));
    });
    return found;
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
    const qsizetype first = marked ? utf8Mark.size() : 0;
    if (!holdsUtf8Line(bytes, first))
        return { decodeWindows1252(bytes), TextEncoding::Windows1252 };
    DecodedText mixed { {}, TextEncoding::Utf8WithWindows1252Lines };
    forEachByteLine(bytes, first, [&](qsizetype start, qsizetype textEnd, qsizetype end) {
        mixed.text += decodeLine(QByteArrayView(bytes).sliced(start, textEnd - start));
        mixed.text += QLatin1String(bytes.constData() + textEnd, end - textEnd);
    });
    return mixed;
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
    case TextEncoding::Windows1252:
        return encodeWindows1252(text);
    case TextEncoding::Utf8WithWindows1252Lines:
        return text.toUtf8();
    }
    return text.toUtf8();
}

QByteArray EncodeLinesBeside(const QStringList& lines, const QString& lineEnd, TextEncoding from)
{
    QString text;
    for (const QString& line : lines)
        text += line + lineEnd;
    return EncodeTextFile(text, from == TextEncoding::Windows1252 ? from : TextEncoding::Utf8);
}

QByteArray LinesAppendedBeside(const QByteArray& existing, const QStringList& lines, const QString& lineEnd,
    TextEncoding from, bool& rewritesWhole)
{
    rewritesWhole = false;
    const QByteArray added = EncodeLinesBeside(lines, lineEnd, from);
    if (isAscii(existing) || isAscii(added))
        return added;
    const DecodedText before = DecodeTextFile(existing);
    const bool oneByteBefore = before.encoding == TextEncoding::Windows1252;
    if (oneByteBefore == (from == TextEncoding::Windows1252))
        return added;
    QString text;
    for (const QString& line : lines)
        text += line + lineEnd;
    if (!oneByteBefore)
        return text.toUtf8();
    // One-byte text cannot hold what UTF-8 brings: the file becomes UTF-8
    // whole, its own lines the same text as before.
    rewritesWhole = true;
    return before.text.toUtf8() + text.toUtf8();
}

bool HoldsC1Control(QStringView text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x80 && c.unicode() < 0xA0; });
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

QList<TextLineSpan> SplitTextLineSpans(const QByteArray& bytes, TextEncoding* encoding)
{
    const DecodedText decoded = DecodeTextFile(bytes);
    if (encoding != nullptr)
        *encoding = decoded.encoding;
    if (decoded.encoding == TextEncoding::Utf8WithWindows1252Lines) {
        QList<TextLineSpan> lines;
        forEachByteLine(bytes, bytes.startsWith(utf8Mark) ? utf8Mark.size() : 0,
            [&](qsizetype start, qsizetype textEnd, qsizetype end) {
                lines.append({ decodeLine(QByteArrayView(bytes).sliced(start, textEnd - start)), start, textEnd, end });
            });
        return lines;
    }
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
    case TextEncoding::Windows1252:
    case TextEncoding::Utf8WithWindows1252Lines:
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
