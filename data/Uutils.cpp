/*
 * Turns field texts, files and program versions into plain answers for the windows, keeping no
 * state between calls. The text functions return a new text and leave it to the caller to put it
 * in the field; the press and padding halves of right-justified typing share one range test.
 * Version texts pass through normalisedVersion whether they come from the program's own stamp, a
 * file beside the program or a section of another build, so they can be compared as plain text.
 * Failures surface differently: copying throws, a version lookup falls back to zeros, and the mail
 * link turns an Exception into a message and false.
 */
#include "data/Uutils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "platform/core/Errors.h"
#include "platform/os/DesktopLauncher.h"
#include "platform/os/ProgramSection.h"
#include "platform/settings/Paths.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/RichText.h"
#include "platform/db/FormatSettings.h"

#ifndef QZ_FILE_VERSION
#error "QZ_FILE_VERSION must be stamped by the build"
#endif

namespace {

// The version stamped into the program's own file, where another copy of the
// program reads it (FileVersion) as from a version resource: a link in the
// host's system folder may name another build of this version.
[[gnu::used, gnu::section(".qzversion")]] const char versionStamp[] = QZ_FILE_VERSION;
// sizeof counts the closing NUL, so a stamp that passes here fits whole into the limit FileVersion
// reads with.
static_assert(qsizetype(sizeof(versionStamp)) <= versionStampLimit);
// The section attribute spells its name out separately; this stops the build when it drifts from
// the name FileVersion looks up.
static_assert(std::string_view(ProgramVersionSection) == ".qzversion");

constexpr int maximumRightJustifyPadding = 26;
constexpr qsizetype copyBufferSize = 8192;
const QString noVersion = QStringLiteral("0.0.0.0");

// The text without the blanks and control characters at both ends.
QStringView trimmedControls(QStringView text)
{
    // Blanks here are the characters up to U+0020, so a no-break space stays. A text of blanks
    // alone moves begin up to end and gives an empty view. The view points into the caller's text,
    // which must outlive it.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) <= QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) <= QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

// The blanks in front of the code number fieldWidth - codeLength: a code of 8 in a field of 20
// gives 12, which is in range; equal lengths give 0, which is not.
bool paddingInRange(int codeLength, int fieldWidth)
{
    const int padding = fieldWidth - codeLength;
    return padding >= 1 && padding <= maximumRightJustifyPadding;
}

// "a", "a.b", ... "a.b.c.d" with whole numbers, as four parts; empty when the
// text is not such a version.
QString normalisedVersion(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() > 4)
        return {};
    std::array<uint, 4> numbers {};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        numbers[std::size_t(i)] = parts[i].toUInt(&ok);
        if (!ok)
            return {};
    }
    return QStringLiteral("%1.%2.%3.%4").arg(numbers[0]).arg(numbers[1]).arg(numbers[2]).arg(numbers[3]);
}

bool isRunningProgram(const QFileInfo& file)
{
    if (!QCoreApplication::instance())
        return false;
    // Canonical paths resolve links, so a link to the running program counts as the program. The
    // path of a missing file is empty, hence the test that own is not.
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return !own.isEmpty() && file.canonicalFilePath() == own;
}

// Only real programs are started; a document that merely carries the
// executable bit (common on removable media) is opened, not run.
bool isProgramFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable())
        return false;
    // Position-independent executables can be reported as shared libraries, so that type counts as
    // a program too.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    return type.inherits(QStringLiteral("application/x-executable"))
        || type.inherits(QStringLiteral("application/x-sharedlib"))
        || type.inherits(QStringLiteral("application/x-shellscript"));
}

}

QString StripSpaces(const QString& text)
{
    QString result = text;
    result.remove(QLatin1Char(' '));
    return result;
}

bool IsNumeric(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

bool IsBlank(const QString& text)
{
    // What trimming would leave empty, without the copy trimming makes.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

bool IsWholeNumber(const QString& text)
{
    // Without a copy: every code a line formats asks it.
    const QStringView excluded = u"-/\\.*+";
    for (const QChar c : text)
        if (excluded.contains(c))
            return false;
    // Needed because "$" or "()" would otherwise pass with no digit at all. A blank inside, as in
    // "1 2", survives the trimming and fails the loop.
    bool hasDigit = false;
    for (const QChar c : trimmedControls(text)) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            hasDigit = true;
        else if (c != QLatin1Char('$') && c != QLatin1Char('(') && c != QLatin1Char(')'))
            return false;
    }
    return hasDigit;
}

bool IsPlausibleDate(const QDate& date) { return date.isValid() && date.year() > 1989; }

QString RightJustifyKeyPress(const QString& text, int codeLength, int fieldWidth, QChar key)
{
    if (codeLength == fieldWidth || !paddingInRange(codeLength, fieldWidth))
        return text;
    // A host key holds letters and digits only: a separator typed as the
    // code is written ("14000.00") is not part of it.
    if (!key.isLetterOrNumber())
        return text;
    // The code typed so far, the key at its end, at most codeLength
    // characters, entered from the right of the field.
    return QString(text.trimmed() + key).right(codeLength).rightJustified(fieldWidth);
}

QString StampedNote(const QString& note, const QDateTime& now)
{
    // A note of blanks alone is dropped, so the stamp does not start below an empty line. A note
    // without a final line break gets one first, and the result always ends in one, ready for the
    // next entry.
    const QString text = note.trimmed().isEmpty() ? QString() : note;
    return text + (text.isEmpty() || text.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\n"))
        + now.date().toString(FormatSettings::ShortDateFormat()) + QLatin1Char(' ')
        + now.time().toString(FormatSettings::LongTimeFormat()) + QLatin1Char('\n');
}

QString RichTextToPlain(const QString& richText) { return PlainTextOf(richText); }

QString RightJustifyKeyUp(const QString& text, int codeLength, int fieldWidth, int key)
{
    if (codeLength == fieldWidth)
        return text;
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
        return QString();
    // The length stays the same. After a key press within the padding range the first character is
    // padding already, so the code itself is not touched.
    QString result = text;
    if (!result.isEmpty())
        result[0] = QLatin1Char(' ');
    return result;
}

QString RightJustifyPadding(const QString& text, int codeLength, int fieldWidth)
{
    if (!paddingInRange(codeLength, fieldWidth))
        return text;
    return QString(fieldWidth - codeLength, QLatin1Char(' '));
}

void CopyFileToPath(const QString& source, const QString& destination)
{
    QString target = QFileInfo(Paths::NativePath(destination)).absoluteFilePath();
    if (QFileInfo(target).isDir())
        target = Paths::JoinPath(target, QFileInfo(Paths::NativePath(source)).fileName());

    // The source is opened before the destination is touched, so a missing source leaves an
    // existing destination as it was.
    QFile input(Paths::NativePath(source));
    if (!input.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file %1").arg(source));
    // This must come before the opening below, whose Truncate would empty the source. Canonical
    // paths also catch a destination that reaches the source through a link.
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() && targetInfo.canonicalFilePath() == QFileInfo(input).canonicalFilePath())
        throw Exception(QStringLiteral("Cannot create file %1").arg(target));
    QFile output(target);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Cannot create file %1").arg(target));

    QByteArray buffer(copyBufferSize, Qt::Uninitialized);
    // A read shorter than the buffer ends the copy. A file of exactly 8192 bytes takes a second
    // round, which reads 0 bytes and writes nothing.
    for (;;) {
        const qint64 read = input.read(buffer.data(), copyBufferSize);
        if (read < 0)
            throw Exception(QStringLiteral("Cannot open file %1").arg(source));
        if (read > 0 && output.write(buffer.constData(), read) != read)
            throw Exception(QStringLiteral("Cannot create file %1").arg(target));
        if (read < copyBufferSize)
            break;
    }
    // QFile buffers its writes, so an error such as a full disk may show only here; the destructor
    // would close the file without reporting it.
    if (!output.flush())
        throw Exception(QStringLiteral("Cannot create file %1").arg(target));
}

bool FileHasAttributes(const QString& fileName, int mask)
{
    const QFileInfo info(Paths::NativePath(fileName));
    int attributes = 0;
    if (info.exists()) {
        if (!info.isWritable())
            attributes |= FileAttribute::ReadOnly;
        if (info.fileName().startsWith(QLatin1Char('.')))
            attributes |= FileAttribute::Hidden;
        if (info.isDir())
            attributes |= FileAttribute::Directory;
        else
            attributes |= FileAttribute::Archive;
    }
    // With mask 0x11 (read-only and directory) a writable folder has only 0x10 of it, so the
    // answer is false: one matching bit is not enough.
    return (attributes & mask) == mask;
}

QString ProgramFileVersion() { return normalisedVersion(QString::fromLatin1(versionStamp)); }

QString FileVersion(const QString& fileName)
{
    const QFileInfo file(Paths::NativePath(fileName));
    if (isRunningProgram(file))
        return ProgramFileVersion();
    QFile versionFile(file.absoluteFilePath() + QStringLiteral(".version"));
    QString version;
    if (versionFile.open(QIODevice::ReadOnly | QIODevice::Text))
        version = normalisedVersion(QString::fromUtf8(versionFile.readLine()));
    else if (const std::optional<QByteArray> stamp
             = ReadProgramSection(file.absoluteFilePath(), ProgramVersionSection, versionStampLimit))
        version = normalisedVersion(QString::fromLatin1(stamp->constData()));
    return version.isEmpty() ? noVersion : version;
}

bool FileVersionsDiffer(const QString& firstFile, const QString& secondFile)
{
    return FileVersion(firstFile) != FileVersion(secondFile);
}

void ShellExecuteFile(const QString& fileOrAddress, const QString& parameters, const QString& workingFolder)
{
    // Stays empty unless a program is found, which sends the text to the desktop as a document or
    // address. A bare name is tried in the current folder first and then on the search path; a
    // text with a slash is never searched for.
    QString program;
    if (isProgramFile(fileOrAddress))
        program = QFileInfo(fileOrAddress).absoluteFilePath();
    else if (!fileOrAddress.contains(QLatin1Char('/'))) {
        const QString found = QStandardPaths::findExecutable(fileOrAddress);
        if (!found.isEmpty() && isProgramFile(found))
            program = found;
    }
    if (program.isEmpty())
        desktopLauncher().openDocument(fileOrAddress);
    else
        desktopLauncher().startProgram(program, QProcess::splitCommand(parameters), workingFolder);
}

bool SendMailTo(const QString& address, const QString& subject, const QStringList& lines)
{
    // Only Exception is turned into a message and false; anything else thrown passes on to the
    // caller.
    try {
        desktopLauncher().openMailTo(address, subject, lines.join(QStringLiteral("\r\n")));
    } catch (const Exception& failure) {
        // The launcher says why and names the address.
        dialogs().showMessage(QStringLiteral("Auto method failed.\r") + failure.message());
        return false;
    }
    return true;
}
