#include "platform/zip/Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include "platform/core/Errors.h"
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

QList<Entry> checkedEntries(QuaZip& archive, const QString& archivePath, const QString& targetFolder)
{
    QList<Entry> entries;
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!archive.getCurrentFileInfo(&info))
            break;
        if (info.isSymbolicLink())
            refuseEntry(archivePath, targetFolder, info.name, QStringLiteral("is a symbolic link, which could lead outside"));
        Entry entry;
        entry.name = info.name;
        entry.relativePath = checkedRelativePath(info.name);
        entry.isFolder = info.name.endsWith(QLatin1Char('/')) || info.name.endsWith(QLatin1Char('\\'));
        entry.size = qint64(info.uncompressedSize);
        if (entry.relativePath.isEmpty() && !entry.isFolder)
            refuseEntry(archivePath, targetFolder, info.name, QStringLiteral("would be written outside"));
        if (entry.relativePath.isEmpty())
            continue;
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
bool clearDestination(const QString& path, const ExtractOptions& options)
{
    const QFileInfo existing(path);
    if (!existing.exists() && !existing.isSymLink())
        return true;
    if (existing.isDir() && !existing.isSymLink())
        throw Exception(QStringLiteral("The file \"%1\" cannot be written: a folder of that name exists.").arg(path));
    if (options.overwrite == Overwrite::AskPerFile && options.confirmOverwrite && !options.confirmOverwrite(path))
        return false;
    // A read-only file is replaced as well; a link is removed, never followed.
    if (!existing.isSymLink())
        QFile::setPermissions(path, existing.permissions() | QFileDevice::WriteOwner);
    if (!QFile::remove(path))
        throw Exception(QStringLiteral("The file \"%1\" cannot be replaced.").arg(path));
    return true;
}

void writeEntry(QuaZip& archive, const QString& archivePath, const Entry& entry, const QString& path,
    ByteProgress& progress)
{
    QuaZipFile source(&archive);
    if (!source.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The entry \"%1\" of the archive \"%2\" cannot be read (error %3).")
                            .arg(entry.name, archivePath)
                            .arg(source.getZipError()));
    QFile target(path);
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw Exception(QStringLiteral("The file \"%1\" cannot be written: %2").arg(path, target.errorString()));
    static constexpr qint64 chunkSize = 1 << 16;
    qint64 writtenBytes = 0;
    while (true) {
        const auto chunk = source.read(chunkSize);
        if (chunk.isEmpty())
            break;
        if (target.write(chunk) != chunk.size())
            throw Exception(QStringLiteral("The file \"%1\" cannot be written: %2").arg(path, target.errorString()));
        writtenBytes += chunk.size();
        progress.advance(chunk.size());
    }
    // The checksum is only tested when the data ran to their stated end, so a
    // stream that breaks off early is caught by its length.
    const bool complete = writtenBytes == entry.size && source.getZipError() == UNZ_OK;
    source.close();
    if (!complete || source.getZipError() != UNZ_OK)
        throw Exception(QStringLiteral("The entry \"%1\" of the archive \"%2\" is damaged (error %3).")
                            .arg(entry.name, archivePath)
                            .arg(source.getZipError()));
    if (!target.flush())
        throw Exception(QStringLiteral("The file \"%1\" cannot be written: %2").arg(path, target.errorString()));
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
    QuaZip archive(archivePath);
    if (!archive.open(QuaZip::mdUnzip)) {
        if (isEmptyArchive(archivePath)) {
            if (!QDir().mkpath(targetFolder))
                throw Exception(QStringLiteral("The folder \"%1\" cannot be created.").arg(targetFolder));
            ByteProgress(options.progress, 0).finish();
            return 0;
        }
        throw Exception(QStringLiteral("The archive \"%1\" cannot be opened (error %2).")
                            .arg(archivePath)
                            .arg(archive.getZipError()));
    }
    const auto entries = checkedEntries(archive, archivePath, targetFolder);

    if (!QDir().mkpath(targetFolder))
        throw Exception(QStringLiteral("The folder \"%1\" cannot be created.").arg(targetFolder));
    const QDir target(targetFolder);
    const auto canonicalTarget = QFileInfo(targetFolder).canonicalFilePath();
    qint64 totalBytes = 0;
    for (const auto& entry : entries)
        totalBytes += entry.size;
    ByteProgress progress(options.progress, totalBytes);

    int written = 0;
    for (const auto& entry : entries) {
        const auto path = target.filePath(entry.relativePath);
        const auto folder = entry.isFolder ? path : QFileInfo(path).path();
        if (!QDir().mkpath(folder))
            throw Exception(QStringLiteral("The folder \"%1\" cannot be created.").arg(folder));
        // A folder inside the target may be a link to somewhere else.
        if (!isInside(folder, canonicalTarget))
            refuseEntry(archivePath, targetFolder, entry.name, QStringLiteral("would be written outside"));
        if (entry.isFolder)
            continue;
        if (!archive.setCurrentFile(entry.name, QuaZip::csSensitive))
            throw Exception(QStringLiteral("The entry \"%1\" of the archive \"%2\" cannot be found again.")
                                .arg(entry.name, archivePath));
        if (!clearDestination(path, options)) {
            progress.advance(entry.size);
            continue;
        }
        writeEntry(archive, archivePath, entry, path, progress);
        ++written;
    }
    progress.finish();
    return written;
}

}
