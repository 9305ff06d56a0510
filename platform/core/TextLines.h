#pragma once
// Lines of a text file that comes from outside: such files end their lines
// with CR LF, LF or CR alone (older programs on other systems still write
// CR), so every reader of one splits the same way.

#include <QString>
#include <QStringList>

// The lines of text: CR LF, LF and CR each end a line. The text after the
// last line end is a line when it is not empty; the line ends are not part
// of the lines.
QStringList SplitTextLines(const QString& text);

// The line end text uses most: "\r\n", "\n" or "\r" ("\r\n" when it has none),
// for a writer that gives a file back as it came.
QString DominantLineEnd(const QString& text);
