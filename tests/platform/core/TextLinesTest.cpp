#include "platform/core/TextLines.h"

#include <gtest/gtest.h>

namespace {

// Files from outside end their lines every way there is; each reads the same.
TEST(TextLines, CrLfLfAndCrAloneEachEndALine)
{
    const struct {
        const char* name;
        QString text;
        QStringList lines;
        QString lineEnd;
    } cases[] = {
        { "CrLf", "a\r\nb\r\n", { "a", "b" }, "\r\n" },
        { "Lf", "a\nb\n", { "a", "b" }, "\n" },
        { "CrAlone", "a\rb\r", { "a", "b" }, "\r" },
        { "NoEndAfterTheLastLine", "a\rb", { "a", "b" }, "\r" },
        { "MixedTakesTheMostUsed", "a\nb\nc\r\nd", { "a", "b", "c", "d" }, "\n" },
        { "EmptyLinesInsideAreKept", "a\r\n\r\nb", { "a", "", "b" }, "\r\n" },
        { "CrThenLfIsOneEnd", "a\r\n", { "a" }, "\r\n" },
        { "LfThenCrIsTwo", "a\n\rb", { "a", "", "b" }, "\n" },
        { "Nothing", "", {}, "\r\n" },
        { "OneLineWithoutEnd", "only", { "only" }, "\r\n" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitTextLines(c.text), c.lines) << c.name;
        EXPECT_EQ(DominantLineEnd(c.text), c.lineEnd) << c.name;
    }
}

// A file comes back as it was written: each encoding and its mark are
// recognised and kept for the writer; the mark is no part of the text.
TEST(TextLines, EncodingsAreReadByTheirMarksAndWrittenBackTheSame)
{
    const QString text = QStringLiteral("I,Batch \u00e9,,\r\nIL,MAIN\r\n");
    const struct {
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
        QString read;
    } cases[] = {
        { "Utf8", text.toUtf8(), TextEncoding::Utf8, text },
        { "Utf8WithItsMark", "\xEF\xBB\xBF" + text.toUtf8(), TextEncoding::Utf8WithMark, text },
        { "Utf16LittleEndian", EncodeTextFile(text, TextEncoding::Utf16LittleEndian),
            TextEncoding::Utf16LittleEndian, text },
        { "Utf16BigEndian", EncodeTextFile(text, TextEncoding::Utf16BigEndian), TextEncoding::Utf16BigEndian, text },
        { "Latin1", text.toLatin1(), TextEncoding::Latin1, text },
        { "Empty", {}, TextEncoding::Utf8, {} },
    };
    for (const auto& c : cases) {
        const DecodedText decoded = DecodeTextFile(c.bytes);
        EXPECT_EQ(decoded.text, c.read) << c.name;
        EXPECT_EQ(decoded.encoding, c.encoding) << c.name;
        EXPECT_EQ(EncodeTextFile(decoded.text, decoded.encoding), c.bytes) << c.name;
    }
    EXPECT_TRUE(EncodeTextFile(text, TextEncoding::Utf16LittleEndian).startsWith("\xFF\xFEI\0"));
}

// Where each line's bytes lie, in every encoding: its text and its line end
// read back from its span alone, the spans one after the other from the mark
// to the file's end, a last line without its end too.
TEST(TextLines, EachLineKnowsItsBytes)
{
    const QString text = QStringLiteral("I,\u00e9t\u00e9\r\nIL,\u20ac 5\nIL,\U0001D11E\r\rIL,last");
    const QStringList ends = { "\r\n", "\n", "\r", "\r", "" };
    for (const TextEncoding encoding : { TextEncoding::Utf8, TextEncoding::Utf8WithMark,
             TextEncoding::Utf16LittleEndian, TextEncoding::Utf16BigEndian, TextEncoding::Latin1 }) {
        // Latin-1 holds no euro sign nor clef: a text of its own.
        const QString written = encoding == TextEncoding::Latin1
            ? QString(text).replace(QStringLiteral("\u20ac"), "E").replace(QStringLiteral("\U0001D11E"), "G")
            : text;
        const QByteArray bytes = EncodeTextFile(written, encoding);
        const QByteArray mark = EncodeTextFile(QString(), encoding);
        const QList<TextLineSpan> spans = SplitTextLineSpans(bytes);
        QStringList lines;
        qsizetype at = mark.size();
        for (qsizetype i = 0; i < spans.size(); ++i) {
            const TextLineSpan& span = spans.at(i);
            lines << span.text;
            EXPECT_EQ(span.start, at) << int(encoding) << " line " << i;
            EXPECT_EQ(DecodeTextFile(mark + bytes.mid(span.start, span.textEnd - span.start)).text, span.text)
                << int(encoding) << " line " << i;
            EXPECT_EQ(
                DecodeTextFile(mark + bytes.mid(span.textEnd, span.end - span.textEnd)).text, ends.value(i))
                << int(encoding) << " line " << i;
            at = span.end;
        }
        EXPECT_EQ(lines, SplitTextLines(written)) << int(encoding);
        EXPECT_EQ(at, bytes.size()) << int(encoding);
    }
}
}
