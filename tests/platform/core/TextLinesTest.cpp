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

}
