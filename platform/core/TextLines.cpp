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
