#pragma once
// Lines of a text file that comes from outside: such files end their lines
// with CR LF, LF or CR alone (older programs on other systems still write
// CR), and are written in UTF-8, in UTF-16 with its byte-order mark (as
// spreadsheet programs save "Unicode text") or in a one-byte code page, so
// every reader of one decodes and splits the same way.

#include <QByteArray>
#include <QString>
#include <QStringList>

// How a text file's bytes were written.
enum class TextEncoding { Utf8, Utf8WithMark, Utf16LittleEndian, Utf16BigEndian, Latin1 };

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
};

// The text of a file's bytes: UTF-16 of either byte order or UTF-8 when a
// byte-order mark begins them (the mark is not part of the text), else
// UTF-8, else (bytes that are no UTF-8) Latin-1.
DecodedText DecodeTextFile(const QByteArray& bytes);

// text written as encoding says, with the byte-order mark it had, for a
// writer that gives a file back as it came.
QByteArray EncodeTextFile(const QString& text, TextEncoding encoding);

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
// a part of the file it knows by its bytes alone.
QList<TextLineSpan> SplitTextLineSpans(const QByteArray& bytes);

// The line end text uses most: "\r\n", "\n" or "\r" ("\r\n" when it has none),
// for a writer that gives a file back as it came.
QString DominantLineEnd(const QString& text);

// Whether bytes look like UTF-16 written without its byte-order mark: no mark
// begins them and NUL is every other byte of their first characters, as it is
// of text in Latin letters written so. Such text read as one-byte text is
// nothing but NUL characters between the letters.
bool LooksLikeUtf16WithoutMark(const QByteArray& bytes);
