#pragma once
// ErrLog.txt in the data folder: one line per exception that reached the
// application-wide handler. Several workstations append to the one file at
// once; each line goes to the end of the file in a single write, so lines
// never mix or get lost.

#include <QDateTime>
#include <QString>

// The message of the last exception passed to the application-wide handler.
extern QString LastErrorMessage;

// The file name in the data folder.
inline constexpr auto kErrorLogFileName = "ErrLog.txt";

// One line: the date in the program's short date format, two blanks, the
// time in the long time format, three blanks, the session name, three
// blanks, the message, and a carriage return and line feed: a carriage
// return alone ends no line where the log is read, and the entries would run
// on as one. Line breaks inside the message become blanks, so each
// exception stays one line.
// Every occurrence of credential (when not empty) is replaced by "*****",
// so that the host credential never reaches the file.
QString ErrorLogLine(
    const QDateTime& when, const QString& sessionName, const QString& message, const QString& credential);

// Appends line to dataFolder + "ErrLog.txt", creating the file when missing.
// Returns an empty string on success, else the reason it failed; a name that
// is a symbolic link is refused (LinkRefusal of platform/os/LinkSafeFiles).
QString AppendErrorLine(const QString& dataFolder, const QString& line);

// Logs message as this session's line (now, SessionUserName, the host
// credential kept out) in DataFolder's ErrLog.txt. The log is a record of
// failures, not one itself: a line that cannot be written is reported on the
// standard error, and the reason returned (empty when written).
QString LogError(const QString& message);
