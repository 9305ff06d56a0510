/*
 * Packs the files lying directly in one folder into a new zip archive. The file list is settled
 * first: names that would not survive as UTF-8 stop the work, then the masks pick the files. Only
 * then is the new archive opened through FileSavedWhole, filled one file at a time in blocks,
 * closed, and committed under its final name. Failures are thrown as Exception, and one thrown
 * before the commit leaves that step undone. One ByteProgress, sized from the listed files, runs
 * through the whole copy.
 */
#include "platform/zip/Zip.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include "platform/core/Errors.h"
#include "platform/core/ShownNames.h"
#include "platform/os/DescriptorPaths.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/os/SharedFolder.h"
#include "platform/zip/ZipProgress.h"

namespace zip {

static QList<QRegularExpression> maskPatterns(const QStringList& masks)
{
    QList<QRegularExpression> patterns;
    for (const auto& mask : masks) {
        // On the system these masks come from, "*.*" means every file, also
        // one without an extension.
        const auto wildcard = mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
        // The converted pattern is anchored at both ends, so "*.dat" takes "A.DAT" but not
        // "a.dat.bak".
        patterns.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(wildcard),
            QRegularExpression::CaseInsensitiveOption));
    }
    return patterns;
}

// An entry's name is stored as UTF-8: a file whose name is other bytes
// could only be archived under a name it does not have.
static void refuseUnwritableNames(const QString& folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    // The names are needed as raw bytes, because a QString listing has already decoded them and
    // lost the difference tested below.
    const QList<QByteArray> names = EncodedEntryNamesIn(descriptor);
    ::close(descriptor);
    // A stray byte such as 0xFF decodes to the replacement character, which encodes back as three
    // other bytes, so the round trip no longer matches.
    for (const QByteArray& name : names)
        if (QFile::encodeName(QFile::decodeName(name)) != name)
            throw Exception(
                QStringLiteral("The file \"%1\" cannot be archived: its name is not UTF-8 text, which "
                               "an archive cannot hold; rename it first.")
                    .arg(ShownName(name)));
}

static QFileInfoList filesToArchive(const QString& archivePath, const QString& folder, const QStringList& masks)
{
    const QDir dir(folder);
    // A missing folder would list as empty and end in a valid archive of nothing, so it is told
    // apart here.
    if (!dir.exists())
        throw Exception(QStringLiteral("The folder \"%1\" does not exist.").arg(ShownPath(folder)));
    refuseUnwritableNames(folder);
    const auto patterns = maskPatterns(masks);
    // Made absolute because archivePath may be relative, while the listed files are compared by
    // absolute path.
    const auto archive = QFileInfo(archivePath).absoluteFilePath();
    QFileInfoList files;
    // Hidden files are asked for explicitly, as QDir leaves them out by default. Without
    // sub-folders the bare file names are unique, so they can serve as entry names.
    for (const auto& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (info.absoluteFilePath() == archive)
            continue;
        for (const auto& pattern : patterns) {
            if (pattern.match(info.fileName()).hasMatch()) {
                files.append(info);
                // One match is enough: with the masks "*.dat" and "*.*", a second append would
                // store "a.dat" twice, and extractAll refuses an archive with a repeated name.
                break;
            }
        }
    }
    return files;
}

// Copies one file into the archive as one entry, which must be closed before the next is opened.
// An empty file skips the loop and still gets its entry.
static void addFile(QuaZip& archive, const QFileInfo& info, ByteProgress& progress)
{
    QFile source(info.absoluteFilePath());
    if (!source.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The file \"%1\" cannot be read: %2")
                            .arg(ShownPath(source.fileName()), source.errorString()));
    QuaZipFile entry(&archive);
    if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(info.fileName(), info.absoluteFilePath())))
        throw Exception(QStringLiteral("The file \"%1\" cannot be added to the archive (error %2).")
                            .arg(info.fileName())
                            .arg(entry.getZipError()));
    static constexpr qint64 chunkSize = 1 << 16;
    while (!source.atEnd()) {
        const auto chunk = source.read(chunkSize);
        // An empty chunk can mean the end of the file or a failed read; only the error state tells
        // them apart.
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            throw Exception(QStringLiteral("The file \"%1\" cannot be read: %2")
                                .arg(ShownPath(source.fileName()), source.errorString()));
        if (entry.write(chunk) != chunk.size())
            throw Exception(QStringLiteral("The file \"%1\" cannot be added to the archive: %2")
                                .arg(info.fileName(), entry.errorString()));
        progress.advance(chunk.size());
    }
    // Closing flushes the remaining compressed data and completes the entry, so a write error may
    // show only now.
    entry.close();
    if (entry.getZipError() != UNZ_OK)
        throw Exception(QStringLiteral("The file \"%1\" cannot be added to the archive (error %2).")
                            .arg(info.fileName())
                            .arg(entry.getZipError()));
}

int archiveFolder(const QString& archivePath, const QString& folder, const QStringList& masks,
    const Progress& progress)
{
    // Listed before the new archive is created beside the final name, so that unfinished file
    // cannot be picked up by a mask such as "*.*".
    const auto files = filesToArchive(archivePath, folder, masks);
    qint64 totalBytes = 0;
    for (const auto& info : files)
        totalBytes += info.size();
    // Each byte counts once here: files of 300 and 100 bytes make a total of 400. Extraction
    // counts double because it reads every entry twice.
    ByteProgress byteProgress(progress, totalBytes);

    // Built beside the final name, so a failure never leaves half an archive
    // under that name and never destroys the archive it was to replace; and
    // written and named through the file opened for it, never opened again
    // by name, where someone could have put a link meanwhile.
    FileSavedWhole saved(archivePath);
    if (const QString failure = saved.Open(); !failure.isEmpty())
        throw Exception(QStringLiteral("The archive \"%1\" cannot be created: %2").arg(archivePath, failure));
    {
        // The inner block ends the QuaZip object, which writes through the device of `saved`,
        // before that file is committed.
        QuaZip archive(&saved.Device());
        // Must be set before the first entry is added, since it decides how entry names are
        // encoded.
        archive.setUtf8Enabled(true);
        // The file stays open for its commit.
        archive.setAutoClose(false);
        if (!archive.open(QuaZip::mdCreate))
            throw Exception(QStringLiteral("The archive \"%1\" cannot be created (error %2).")
                                .arg(archivePath)
                                .arg(archive.getZipError()));
        for (const auto& info : files)
            addFile(archive, info, byteProgress);
        // Writes the central directory, without which the entries cannot be found, so its result
        // is checked before the commit.
        archive.close();
        if (archive.getZipError() != UNZ_OK)
            throw Exception(QStringLiteral("The archive \"%1\" cannot be completed (error %2).")
                                .arg(archivePath)
                                .arg(archive.getZipError()));
    }
    if (const QString failure = saved.Commit(); !failure.isEmpty())
        throw Exception(QStringLiteral("The archive \"%1\" cannot be written: %2").arg(archivePath, failure));
    // Comes after the commit, so completion is not reported for an archive that failed to take its
    // final name.
    byteProgress.finish();
    return int(files.size());
}

}
