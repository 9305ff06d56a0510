#pragma once
// data: the data layer and shared services every window builds on.
//
// Uutils holds the small display-free helpers the windows share: text tests,
// the typing of right-justified host codes, file copy and attribute tests,
// version comparison of installed programs, the opening of files and programs
// through the desktop, and the mail link. Helpers that need a window live in
// data/forms (library qz_data_forms), which links Widgets; everything here
// builds and tests without it.

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The text with every blank (space character) removed; other white space stays.
QString StripSpaces(const QString& text);

// True when the text converts to a finite floating-point number ("12.5",
// " -3 ", "1e3"); blanks around it are allowed, the decimal point is ".",
// thousands separators are not.
bool IsNumeric(const QString& text);

// True when the text is empty or holds only blanks (codes and descriptions
// count as missing then).
bool IsBlank(const QString& text);

// True when the text holds none of "- / \ . * +" and, with blanks and control
// characters trimmed from both ends, is not empty, consists only of digits and
// the characters "$ ( )", and has at least one digit ("$(5)", " 123 ").
bool IsWholeNumber(const QString& text);

// True when the date is valid and its year is after 1989 (older dates stand for
// "no date" in the stored data).
bool IsPlausibleDate(const QDate& date);

// A plain-text note with a new last line stamping now in the short date and
// long time formats, so that a note kept over several sittings reads as a
// log; a blank note becomes the stamp alone.
QString StampedNote(const QString& note, const QDateTime& now);

// The plain text of a stored description or note, rich (RichText.h) or plain
// (returned unchanged). A text copied into a plain field or written for the
// host goes through it whatever the company's rich-text setting: a rich text
// stored before the setting was turned off is still rich.
QString RichTextToPlain(const QString& richText);

// Typing a key into a lookup field whose host code is stored right-justified in
// a field of fieldWidth characters while the code itself has codeLength: the
// entry moves in from the right. Returns the new text:
// - codeLength == fieldWidth, or fieldWidth - codeLength outside 1 to 26:
//   text unchanged (the key is typed normally);
// - key neither a letter nor a digit (a separator): text unchanged;
// - otherwise the code typed so far (text without its blanks) followed by
//   key, its last codeLength characters right-justified in fieldWidth.
QString RightJustifyKeyPress(const QString& text, int codeLength, int fieldWidth, QChar key);

// The key-release half of the same typing. key is a Qt::Key. When codeLength
// and fieldWidth differ: Backspace or Delete empties the text; any other key
// turns the first character into a blank. Otherwise the text is unchanged.
QString RightJustifyKeyUp(const QString& text, int codeLength, int fieldWidth, int key);

// The blanks that preset the incremental search of a lookup dialog over
// right-justified codes: (fieldWidth - codeLength) blanks when that is 1 to 26,
// otherwise text unchanged.
QString RightJustifyPadding(const QString& text, int codeLength, int fieldWidth);

// Copies source to destination. destination may be a file or an existing folder
// (the source's file name is then appended); backslashes are taken as folder
// separators and a relative destination is taken from the current folder.
// Overwrites an existing destination file.
// Throws Exception "Cannot open file <source>" when the source cannot be read,
// "Cannot create file <destination>" when the destination cannot be created or
// written, or when it is the source file itself (which overwriting would wipe).
void CopyFileToPath(const QString& source, const QString& destination);

// File attribute bits in the classic layout the screens test.
namespace FileAttribute {
inline constexpr int ReadOnly = 0x01; // the file cannot be written by this user
inline constexpr int Hidden = 0x02; // the name begins with "."
inline constexpr int System = 0x04; // never set on this platform
inline constexpr int Directory = 0x10;
inline constexpr int Archive = 0x20; // every regular file
}

// True when every bit of mask is among the file's attributes (FileAttribute).
// A missing file has no attributes, so only an empty mask is true for it.
bool FileHasAttributes(const QString& fileName, int mask);

// The four-part version of the running program as the build stamps it
// ("8.3.0.0": major, minor, release, build).
QString ProgramFileVersion();

// The section of the program file its version is stamped in (a text of at
// most versionStampLimit bytes, NUL included).
inline constexpr char ProgramVersionSection[] = ".qzversion";
inline constexpr qsizetype versionStampLimit = 64;

// The version information of an executable: for the running program its stamped
// version; for any other file the first line of the version file installed
// beside it, named after it with ".version" appended ("qzcommon" ->
// "qzcommon.version"), else the version stamped into the program file it is
// or links to (another build of the program). "0.0.0.0" when there is none
// or it is not a version of one to four whole numbers; missing parts count as 0.
QString FileVersion(const QString& fileName);

// True when major, minor, release or build of the two files' versions
// (FileVersion) differ; a file without version information counts as 0.0.0.0.
bool FileVersionsDiffer(const QString& firstFile, const QString& secondFile);

// Opens fileOrAddress through the desktop and does not wait:
// - an existing executable file, or a program name found on the search path,
//   is started with parameters split into an argument vector the way a command
//   line is split (blanks separate, double quotes group); never through a shell;
// - anything else (a document or a URL) is opened with the program the desktop
//   chooses for it; parameters are then not used.
// workingFolder (may be empty: the current folder) applies to programs.
// The texts are passed whole, whatever their length.
// Shows nothing; throws Exception when the program or opener cannot be started
// or the document does not exist, so that callers can say so in their words.
void ShellExecuteFile(const QString& fileOrAddress, const QString& parameters, const QString& workingFolder);

// Opens a new message in the user's mail program to address with subject and
// the body lines (joined by line breaks). Every part is percent-encoded in the
// "mailto:" link, so "&", "#", "%" or "?" in a name cannot break it. When the
// mail program cannot be opened, "Auto method failed." is shown. Returns
// whether the mail program was opened.
bool SendMailTo(const QString& address, const QString& subject, const QStringList& lines);
