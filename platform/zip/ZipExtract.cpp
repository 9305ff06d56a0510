#include "platform/zip/Zip.h"

#include <algorithm>
#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include "platform/core/Errors.h"
#include "platform/core/ShownNames.h"
#include "platform/os/DescriptorPaths.h"
#include "platform/zip/ZipMethod.h"
#include "platform/zip/ZipProgress.h"

namespace zip {

namespace {

struct Entry {
    QString name;         // as stored
    QString relativePath; // checked, "/"-separated, no "." or ".." parts
    bool isFolder = false;
    qint64 size = 0;
};

[[noreturn]] void refuseEntry(const QString& archivePath, const QString& targetFolder, const QString& entryName,
    const QString& why)
{
    throw Exception(QStringLiteral("The archive \"%1\" was not extracted: its entry \"%2\" %3 \"%4\".")
                        .arg(archivePath, entryName, why, targetFolder));
}

// The entry's path below the target, or "" when it would leave the target.
QString checkedRelativePath(QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool absolute = name.startsWith(QLatin1Char('/'))
        || (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter());
    if (absolute)
        return {};
    QStringList parts;
    for (const auto& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return {};
        if (part != QLatin1String("."))
            parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

bool hasControlCharacter(const QString& name)
{
    return std::any_of(
        name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// Every entry of the archive, each checked on its own and against the others,
// before anything is written.
QList<Entry> checkedEntries(
    QuaZip& archive, const QString& archivePath, const QString& shownTarget, const ExtractOptions& options)
{
    const auto refuse = [&](const QString& why) {
        throw Exception(QStringLiteral("The archive \"%1\" was not extracted: %2").arg(archivePath, why));
    };
    QList<Entry> entries;
    // Case-folded paths: the host's file names are case-blind, so two names
    // differing in case alone are one file there.
    QSet<QString> names;
    QSet<QString> files;
    QSet<QString> folders; // with the folders the entries' paths imply
    qint64 expandedBytes = 0;
    int count = 0;
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
        if (++count > options.maxEntries)
            refuse(QStringLiteral("it holds more than %1 entries.").arg(options.maxEntries));
        QuaZipFileInfo64 info;
        if (!archive.getCurrentFileInfo(&info))
            break;
        if (hasControlCharacter(info.name))
            refuseEntry(archivePath, shownTarget, ShownName(info.name),
                QStringLiteral("has a control character in its name, so it cannot be written to"));
        if (info.isSymbolicLink())
            refuseEntry(archivePath, shownTarget, info.name,
                QStringLiteral("is a symbolic link, which could lead outside"));
        if (const auto method = unsupportedMethod(info.method); !method.isEmpty())
            refuseEntry(archivePath, shownTarget, info.name,
                QStringLiteral(
                    "is compressed with %1, a compression method that is not supported, so it cannot be "
                    "written to")
                    .arg(method));
        Entry entry;
        entry.name = info.name;
        entry.relativePath = checkedRelativePath(info.name);
        entry.isFolder = info.name.endsWith(QLatin1Char('/')) || info.name.endsWith(QLatin1Char('\\'));
        entry.size = qint64(info.uncompressedSize);
        if (entry.relativePath.isEmpty() && !entry.isFolder)
            refuseEntry(archivePath, shownTarget, info.name, QStringLiteral("would be written outside"));
        if (entry.relativePath.isEmpty())
            continue;
        const QString folded = entry.relativePath.toCaseFolded();
        if (names.contains(folded) || (!entry.isFolder && folders.contains(folded)))
            refuseEntry(archivePath, shownTarget, info.name,
                QStringLiteral(
                    "has the name of another entry (letter case aside), so both cannot be written to"));
        names.insert(folded);
        (entry.isFolder ? folders : files).insert(folded);
        for (qsizetype slash = folded.indexOf(QLatin1Char('/')); slash > 0;
             slash = folded.indexOf(QLatin1Char('/'), slash + 1)) {
            if (files.contains(folded.left(slash)))
                refuseEntry(archivePath, shownTarget, info.name,
                    QStringLiteral(
                        "lies in a folder named as a file of the archive, so it cannot be written to"));
            folders.insert(folded.left(slash));
        }
        expandedBytes += entry.size;
        if (entry.size < 0 || expandedBytes > options.maxExpandedSize)
            refuse(QStringLiteral("it expands to more than %1 bytes.").arg(options.maxExpandedSize));
        entries.append(entry);
    }
    if (archive.getZipError() != UNZ_OK)
        throw Exception(QStringLiteral("The archive \"%1\" is damaged (error %2).")
                            .arg(archivePath)
                            .arg(archive.getZipError()));
    return entries;
}

bool isInside(const QString& path, const QString& canonicalTarget)
{
    const auto canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty()
        && (canonical == canonicalTarget || canonical.startsWith(canonicalTarget + QLatin1Char('/')));
}

// Makes room for a new file at `path`; false when the user keeps the old one.
// (shownPath names it in messages and questions).
bool clearDestination(const QString& path, const QString& shownPath, const ExtractOptions& options)
{
    const QFileInfo existing(path);
    if (!existing.exists() && !existing.isSymLink())
        return true;
    if (existing.isDir() && !existing.isSymLink())
        throw Exception(QStringLiteral("The file \"%1\" cannot be written: a folder of that name exists.")
                            .arg(shownPath));
    if (options.overwrite == Overwrite::AskPerFile && options.confirmOverwrite
        && !options.confirmOverwrite(shownPath))
        return false;
    // A read-only file is replaced as well; a link is removed, never followed.
    if (!existing.isSymLink())
        QFile::setPermissions(path, existing.permissions() | QFileDevice::WriteOwner);
    if (!QFile::remove(path))
        throw Exception(QStringLiteral("The file \"%1\" cannot be replaced.").arg(shownPath));
    return true;
}

// Reads the current entry to its end, handing each piece to `sink`. Throws
// when the entry cannot be read, holds other than the bytes it states (a
// stated size is what the size limit was checked against) or fails its
// checksum.
void readEntry(QuaZip& archive, const QString& archivePath, const Entry& entry,
    const std::function<void(const QByteArray&)>& sink)
{
    QuaZipFile source(&archive);
    if (!source.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The entry \"%1\" of the archive \"%2\" cannot be read (error %3).")
                            .arg(entry.name, archivePath)
                            .arg(source.getZipError()));
    static constexpr qint64 chunkSize = 1 << 16;
    qint64 readBytes = 0;
    while (readBytes <= entry.size) {
        const auto chunk = source.read(chunkSize);
        if (chunk.isEmpty())
            break;
        readBytes += chunk.size();
        if (readBytes <= entry.size)
            sink(chunk);
    }
    // The checksum is only tested when the data ran to their stated end, so a
    // stream that breaks off early is caught by its length.
    const bool complete = readBytes == entry.size && source.getZipError() == UNZ_OK;
    source.close();
    if (!complete || source.getZipError() != UNZ_OK)
        throw Exception(QStringLiteral("The entry \"%1\" of the archive \"%2\" is damaged (error %3).")
                            .arg(entry.name, archivePath)
                            .arg(source.getZipError()));
}

void goToEntry(QuaZip& archive, const QString& archivePath, const Entry& entry)
{
    if (!archive.setCurrentFile(entry.name, QuaZip::csSensitive))
        throw Exception(QStringLiteral("The entry \"%1\" of the archive \"%2\" cannot be found again.")
                            .arg(entry.name, archivePath));
}

void writeEntry(QuaZip& archive, const QString& archivePath, const Entry& entry, const QString& path,
    const QString& shownPath, ByteProgress& progress)
{
    QFile target(path);
    const auto failed = [&] {
        return Exception(
            QStringLiteral("The file \"%1\" cannot be written: %2").arg(shownPath, target.errorString()));
    };
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw failed();
    readEntry(archive, archivePath, entry, [&](const QByteArray& chunk) {
        if (target.write(chunk) != chunk.size())
            throw failed();
        progress.advance(chunk.size());
    });
    if (!target.flush())
        throw failed();
}

// The folder an entry is written in (a folder entry: itself).
QString folderOf(const QDir& target, const Entry& entry)
{
    const auto path = target.filePath(entry.relativePath);
    return entry.isFolder ? path : QFileInfo(path).path();
}

// The deepest folder of path that exists already; a link there (put into the
// target before) could lead a write outside.
QString existingAncestor(QString path)
{
    while (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    return path;
}

// QuaZip will not open an archive without entries, which is still a valid
// archive: the end record alone, saying it lists no entries.
bool isEmptyArchive(const QString& archivePath)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const auto head = file.read(22);
    return head.size() == 22 && head.startsWith("PK\x05\x06") && head.at(10) == 0 && head.at(11) == 0;
}

}

int extractAll(const QString& archivePath, const QString& targetFolder, const ExtractOptions& options)
{
    const QString shownTarget = ShownPath(targetFolder);
    const QDir shown(shownTarget);
    QuaZip archive(archivePath);
    if (!archive.open(QuaZip::mdUnzip)) {
        if (isEmptyArchive(archivePath)) {
            if (!QDir().mkpath(targetFolder))
                throw Exception(QStringLiteral("The folder \"%1\" cannot be created.").arg(shownTarget));
            ByteProgress(options.progress, 0).finish();
            return 0;
        }
        throw Exception(QStringLiteral("The archive \"%1\" cannot be opened (error %2).")
                            .arg(archivePath)
                            .arg(archive.getZipError()));
    }
    const auto entries = checkedEntries(archive, archivePath, shownTarget, options);
    qint64 totalBytes = 0;
    for (const auto& entry : entries)
        totalBytes += entry.size;
    // Each file is read twice: once to test every entry, so that a damaged
    // one refuses the archive before anything is written, then to write it.
    ByteProgress progress(options.progress, 2 * totalBytes);
    for (const auto& entry : entries) {
        if (entry.isFolder)
            continue;
        goToEntry(archive, archivePath, entry);
        readEntry(
            archive, archivePath, entry, [&](const QByteArray& chunk) { progress.advance(chunk.size()); });
    }
    const QDir target(targetFolder);
    if (target.exists()) {
        const auto canonicalTarget = QFileInfo(targetFolder).canonicalFilePath();
        for (const auto& entry : entries)
            if (!isInside(existingAncestor(folderOf(target, entry)), canonicalTarget))
                refuseEntry(archivePath, shownTarget, entry.name, QStringLiteral("would be written outside"));
    }

    if (!QDir().mkpath(targetFolder))
        throw Exception(QStringLiteral("The folder \"%1\" cannot be created.").arg(shownTarget));
    const auto canonicalTarget = QFileInfo(targetFolder).canonicalFilePath();

    int written = 0;
    for (const auto& entry : entries) {
        const auto path = target.filePath(entry.relativePath);
        const auto shownPath = shown.filePath(entry.relativePath);
        const auto folder = folderOf(target, entry);
        if (!QDir().mkpath(folder))
            throw Exception(
                QStringLiteral("The folder \"%1\" cannot be created.").arg(folderOf(shown, entry)));
        // A folder inside the target may be a link to somewhere else.
        if (!isInside(folder, canonicalTarget))
            refuseEntry(archivePath, shownTarget, entry.name, QStringLiteral("would be written outside"));
        if (entry.isFolder)
            continue;
        goToEntry(archive, archivePath, entry);
        if (!clearDestination(path, shownPath, options)) {
            progress.advance(entry.size);
            continue;
        }
        writeEntry(archive, archivePath, entry, path, shownPath, progress);
        ++written;
    }
    progress.finish();
    return written;
}

}
