#pragma once
// Lines of a text file that comes from outside: such files end their lines
// with CR LF, LF or CR alone (older programs on other systems still write
// CR), and are written in UTF-8, in UTF-16 with its byte-order mark (as
// spreadsheet programs save "Unicode text") or in a one-byte code page, so
// every reader of one decodes and splits the same way. The one-byte code
// page is Windows-1252, which Windows programs in Western settings write
// (spreadsheets saved as CSV, estimating and handheld exports): it is
// Latin-1 but for 0x80-0x9F, where it has the euro sign, curly quotes and
// dashes.

#include <QByteArray>
#include <QString>
#include <QStringList>

// How a text file's bytes were written.
// Utf8WithWindows1252Lines: UTF-8 but for lines that are no UTF-8, read as
// Windows-1252 (a line pasted in from another program); given back as
// UTF-8 without a mark.
enum class TextEncoding { Utf8, Utf8WithMark, Utf16LittleEndian, Utf16BigEndian, Windows1252, Utf8WithWindows1252Lines };

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
};

// The text of a file's bytes: UTF-16 of either byte order or UTF-8 when a
// byte-order mark begins them (the mark is not part of the text), else
// UTF-8, else (bytes that are no UTF-8) Windows-1252; but where any line
// beyond ASCII is UTF-8, each line that is UTF-8 is read so and only the
// others as Windows-1252 (Utf8WithWindows1252Lines). The five bytes
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) are read as
// the C1 control characters of the same numbers, as Windows reads them: no
// byte is lost, and a line holding one is refused by HoldsC1Control.
DecodedText DecodeTextFile(const QByteArray& bytes);

// text written as encoding says, with the byte-order mark it had, for a
// writer that gives a file back as it came: text DecodeTextFile read comes
// back byte for byte. A character Windows-1252 has no byte for is written
// "?".
QByteArray EncodeTextFile(const QString& text, TextEncoding encoding);

// lines, each ended with lineEnd, as a file beside the one they came from
// holds them (its rejects, the lines it kept): one-byte text in its own
// code page, so that every byte given comes back the same; text of any
// other encoding in UTF-8 without a mark, which such a file, holding the
// lines of several runs one after the other, may take anywhere.
QByteArray EncodeLinesBeside(const QStringList& lines, const QString& lineEnd, TextEncoding from);

// The bytes that append lines (each ended with lineEnd, from a file written
// as from) to a file beside that holds existing, keeping that file in one
// encoding across runs of different files: one-byte text goes on in
// Windows-1252 while every run is one-byte text, so a rejected line comes
// back byte for byte; UTF-8 goes on in UTF-8. Where a file of one-byte text
// meets text that is not, rewritesWhole is set and the bytes are the whole
// file's new content: its lines as before in UTF-8, then the new ones.
// Lines of plain ASCII go in either.
QByteArray LinesAppendedBeside(const QByteArray& existing, const QStringList& lines, const QString& lineEnd,
    TextEncoding from, bool& rewritesWhole);

// Whether text holds a C1 control character (U+0080-U+009F). No text means
// one: it stands where a program misread Windows-1252 or wrote a byte that
// code page leaves undefined, and stored it would be an invisible mark in
// the store, the printed documents and the host's files. The line imports
// refuse a line holding one, and give it back as it came.
bool HoldsC1Control(QStringView text);

// The lines of text: CR LF, LF and CR each end a line. The text after the
// last line end is a line when it is not empty; the line ends are not part
// of the lines.
QStringList SplitTextLines(const QString& text);

// A line of a file's bytes and where its bytes lie: its text from start up
// to textEnd, its line end from there up to end (a byte-order mark belongs
// to no line).
struct TextLineSpan {
    QString text;
    qsizetype start = 0;
    qsizetype textEnd = 0;
    qsizetype end = 0;
};

// The lines of a file's bytes as DecodeTextFile and SplitTextLines give
// them, each with its span, for a reader that must tell which lines lie in
// a part of the file it knows by its bytes alone; encoding, when given,
// takes how the bytes were written.
QList<TextLineSpan> SplitTextLineSpans(const QByteArray& bytes, TextEncoding* encoding = nullptr);

// The line end text uses most: "\r\n", "\n" or "\r" ("\r\n" when it has none),
// for a writer that gives a file back as it came.
QString DominantLineEnd(const QString& text);

// Whether bytes look like UTF-16 written without its byte-order mark: no mark
// begins them and NUL is every other byte of their first characters, as it is
// of text in Latin letters written so. Such text read as one-byte text is
// nothing but NUL characters between the letters.
bool LooksLikeUtf16WithoutMark(const QByteArray& bytes);
