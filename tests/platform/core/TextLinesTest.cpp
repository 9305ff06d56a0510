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
// recognised and kept for the writer; the mark is no part of the text. A
// file of UTF-8 lines with a line pasted in from a Windows-1252 program is
// read line by line, each line that is UTF-8 so, the other as
// Windows-1252, and given back in UTF-8; one whose only lines beyond ASCII
// are one-byte text is Windows-1252.
TEST(TextLines, EncodingsAreReadByTheirMarksAndWrittenBackTheSame)
{
    const QString text = QStringLiteral("I,Batch \u00e9,,\r\nIL,MAIN\r\n");
    const struct {
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
        QString read;
        // What it is given back as, where not its own bytes.
        QByteArray givenBack = {};
    } cases[] = {
        { "Utf8", text.toUtf8(), TextEncoding::Utf8, text },
        { "Utf8WithItsMark", "\xEF\xBB\xBF" + text.toUtf8(), TextEncoding::Utf8WithMark, text },
        { "Utf16LittleEndian", EncodeTextFile(text, TextEncoding::Utf16LittleEndian),
            TextEncoding::Utf16LittleEndian, text },
        { "Utf16BigEndian", EncodeTextFile(text, TextEncoding::Utf16BigEndian), TextEncoding::Utf16BigEndian, text },
        { "OneByte", text.toLatin1(), TextEncoding::Windows1252, text },
        // A Windows program's CSV: its curly quotes, dashes and euro sign
        // are text, not the C1 controls of their byte numbers.
        { "Windows1252", "Contractor\x92s order,Anchor 1\x96" "2 in \x93hot\x94 dip \x80 5\r\n",
            TextEncoding::Windows1252, QStringLiteral("Contractor\u2019s order,Anchor 1\u20132 in \u201chot\u201d dip \u20ac 5\r\n") },
        // The five bytes it leaves undefined come back as they came, each
        // read as the control character a line import refuses.
        { "Windows1252Undefined", "a\x81\x8D\x8F\x90\x9D\xFF", TextEncoding::Windows1252,
            QStringLiteral("a\u0081\u008d\u008f\u0090\u009d\u00ff") },
        { "Empty", {}, TextEncoding::Utf8, {} },
        { "Utf8AroundAWindows1252Line", "Caf\xC3\xA9 \xE2\x80\x99\r\nCaf\xE9 \x92\r\nplain",
            TextEncoding::Utf8WithWindows1252Lines, QStringLiteral("Caf\u00e9 \u2019\r\nCaf\u00e9 \u2019\r\nplain"),
            "Caf\xC3\xA9 \xE2\x80\x99\r\nCaf\xC3\xA9 \xE2\x80\x99\r\nplain" },
        { "Utf8WithItsMarkAroundAWindows1252Line", "\xEF\xBB\xBF" "Caf\xE9\nCaf\xC3\xA9\n",
            TextEncoding::Utf8WithWindows1252Lines, QStringLiteral("Caf\u00e9\nCaf\u00e9\n"),
            "Caf\xC3\xA9\nCaf\xC3\xA9\n" },
        { "Windows1252AroundAscii", "Caf\xE9\rplain\rCaf\xE9", TextEncoding::Windows1252,
            QStringLiteral("Caf\u00e9\rplain\rCaf\u00e9") },
    };
    for (const auto& c : cases) {
        const DecodedText decoded = DecodeTextFile(c.bytes);
        EXPECT_EQ(decoded.text, c.read) << c.name;
        EXPECT_EQ(decoded.encoding, c.encoding) << c.name;
        EXPECT_EQ(EncodeTextFile(decoded.text, decoded.encoding), c.givenBack.isEmpty() ? c.bytes : c.givenBack)
            << c.name;
    }
    EXPECT_TRUE(EncodeTextFile(text, TextEncoding::Utf16LittleEndian).startsWith("\xFF\xFEI\0"));
    // What Windows-1252 has no byte for (a UTF-8 file's C1 control, a Greek
    // letter) is written "?", never another character's byte.
    EXPECT_EQ(EncodeTextFile(QStringLiteral("\u0080\u03a9\u20ac"), TextEncoding::Windows1252), QByteArray("??\x80"));
}

// A file of rejects gathered over runs of files of different encodings
// stays in one: Windows-1252 while every run was (its lines come back byte
// for byte), UTF-8 once one was not, its earlier lines then rewritten the
// same text in UTF-8; plain ASCII goes into either as it is.
TEST(TextLines, LinesAppendedBesideKeepTheFileInOneEncoding)
{
    const QStringList cafe { QStringLiteral("Caf\u00e9") };
    const struct {
        const char* name;
        QByteArray existing;
        QStringList lines;
        TextEncoding from;
        QByteArray appended;
        bool rewritesWhole;
    } cases[] = {
        { "Windows-1252 into none", {}, cafe, TextEncoding::Windows1252, "Caf\xE9\n", false },
        { "Windows-1252 into Windows-1252", "Caf\xE9\n", cafe, TextEncoding::Windows1252, "Caf\xE9\n", false },
        { "Windows-1252 into ASCII", "plain\n", cafe, TextEncoding::Windows1252, "Caf\xE9\n", false },
        { "Windows-1252 into UTF-8", "Caf\xC3\xA9\n", cafe, TextEncoding::Windows1252, "Caf\xC3\xA9\n", false },
        { "UTF-8 into UTF-8", "Caf\xC3\xA9\n", cafe, TextEncoding::Utf8, "Caf\xC3\xA9\n", false },
        { "UTF-8 into Windows-1252", "Caf\xE9\n", cafe, TextEncoding::Utf8, "Caf\xC3\xA9\nCaf\xC3\xA9\n", true },
        { "two encodings into Windows-1252", "Caf\xE9\n", cafe, TextEncoding::Utf8WithWindows1252Lines,
            "Caf\xC3\xA9\nCaf\xC3\xA9\n", true },
        { "ASCII into Windows-1252", "Caf\xE9\n", { QStringLiteral("plain") }, TextEncoding::Utf8, "plain\n",
            false },
    };
    for (const auto& c : cases) {
        bool rewritesWhole = !c.rewritesWhole;
        EXPECT_EQ(LinesAppendedBeside(c.existing, c.lines, "\n", c.from, rewritesWhole), c.appended) << c.name;
        EXPECT_EQ(rewritesWhole, c.rewritesWhole) << c.name;
    }
}

// Lines given back beside their file: one-byte text in its own bytes, any
// other in UTF-8 without a mark (a file of several runs' rejects); a line
// holding a C1 control is known, whatever file it came from.
TEST(TextLines, LinesGivenBesideAndControlCharacters)
{
    const QStringList lines = { QStringLiteral("A\u2019s \u20ac"), QStringLiteral("b\u0081") };
    EXPECT_EQ(EncodeLinesBeside(lines, "\r\n", TextEncoding::Windows1252), QByteArray("A\x92s \x80\r\nb\x81\r\n"));
    for (const TextEncoding from : { TextEncoding::Utf8, TextEncoding::Utf8WithMark, TextEncoding::Utf16LittleEndian })
        EXPECT_EQ(EncodeLinesBeside(lines, "\n", from), QByteArray("A\xE2\x80\x99s \xE2\x82\xAC\nb\xC2\x81\n")) << int(from);
    const struct {
        QString text;
        bool holds;
    } cases[] = { { QStringLiteral("plain, \u00e9\u20ac\u2019"), false }, { QStringLiteral("\u0080"), true },
        { QStringLiteral("a\u009fb"), true }, { QStringLiteral("\u007f\u00a0"), false }, { {}, false } };
    for (const auto& c : cases)
        EXPECT_EQ(HoldsC1Control(c.text), c.holds) << c.text.toStdString();
}

// Where each line's bytes lie, in every encoding (a UTF-8 file with a
// Windows-1252 line too): its text and its line end read back from its span
// alone, the spans one after the other from the mark to the file's end, a
// last line without its end too.
TEST(TextLines, EachLineKnowsItsBytes)
{
    const QString text = QStringLiteral("I,\u00e9t\u00e9\r\nIL,\u20ac 5\nIL,\U0001D11E\r\rIL,last");
    const QStringList ends = { "\r\n", "\n", "\r", "\r", "" };
    for (const TextEncoding encoding : { TextEncoding::Utf8, TextEncoding::Utf8WithMark,
             TextEncoding::Utf16LittleEndian, TextEncoding::Utf16BigEndian, TextEncoding::Windows1252,
             TextEncoding::Utf8WithWindows1252Lines }) {
        // Windows-1252 holds no clef: a text of its own.
        const QString written = encoding == TextEncoding::Windows1252
            ? QString(text).replace(QStringLiteral("\U0001D11E"), "G")
            : text;
        QByteArray bytes = EncodeTextFile(written, encoding);
        if (encoding == TextEncoding::Utf8WithWindows1252Lines)
            bytes.replace("IL,\xE2\x82\xAC 5", "IL,\x80 5");
        const QByteArray mark = EncodeTextFile(QString(), encoding);
        TextEncoding found = TextEncoding::Utf8;
        const QList<TextLineSpan> spans = SplitTextLineSpans(bytes, &found);
        EXPECT_EQ(found, encoding);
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
