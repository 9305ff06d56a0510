#include "platform/zip/Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include "platform/core/Errors.h"
#include "platform/zip/ZipProgress.h"

namespace zip {

static QList<QRegularExpression> maskPatterns(const QStringList& masks)
{
    QList<QRegularExpression> patterns;
    for (const auto& mask : masks) {
        // On the system these masks come from, "*.*" means every file, also
        // one without an extension.
        const auto wildcard = mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
        patterns.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(wildcard),
            QRegularExpression::CaseInsensitiveOption));
    }
    return patterns;
}

static QFileInfoList filesToArchive(const QString& archivePath, const QString& folder, const QStringList& masks)
{
    const QDir dir(folder);
    if (!dir.exists())
        throw Exception(QStringLiteral("The folder \"%1\" does not exist.").arg(folder));
    const auto patterns = maskPatterns(masks);
    const auto archive = QFileInfo(archivePath).absoluteFilePath();
    QFileInfoList files;
    for (const auto& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (info.absoluteFilePath() == archive)
            continue;
        for (const auto& pattern : patterns) {
            if (pattern.match(info.fileName()).hasMatch()) {
                files.append(info);
                break;
            }
        }
    }
    return files;
}

static void addFile(QuaZip& archive, const QFileInfo& info, ByteProgress& progress)
{
    QFile source(info.absoluteFilePath());
    if (!source.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The file \"%1\" cannot be read: %2").arg(source.fileName(), source.errorString()));
    QuaZipFile entry(&archive);
    if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(info.fileName(), info.absoluteFilePath())))
        throw Exception(QStringLiteral("The file \"%1\" cannot be added to the archive (error %2).")
                            .arg(info.fileName())
                            .arg(entry.getZipError()));
    static constexpr qint64 chunkSize = 1 << 16;
    while (!source.atEnd()) {
        const auto chunk = source.read(chunkSize);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            throw Exception(
                QStringLiteral("The file \"%1\" cannot be read: %2").arg(source.fileName(), source.errorString()));
        if (entry.write(chunk) != chunk.size())
            throw Exception(QStringLiteral("The file \"%1\" cannot be added to the archive: %2")
                                .arg(info.fileName(), entry.errorString()));
        progress.advance(chunk.size());
    }
    entry.close();
    if (entry.getZipError() != UNZ_OK)
        throw Exception(QStringLiteral("The file \"%1\" cannot be added to the archive (error %2).")
                            .arg(info.fileName())
                            .arg(entry.getZipError()));
}

int archiveFolder(const QString& archivePath, const QString& folder, const QStringList& masks,
    const Progress& progress)
{
    const auto files = filesToArchive(archivePath, folder, masks);
    qint64 totalBytes = 0;
    for (const auto& info : files)
        totalBytes += info.size();
    ByteProgress byteProgress(progress, totalBytes);

    // Built beside the final name, so a failure never leaves half an archive
    // under that name and never destroys the archive it was to replace.
    QTemporaryFile temporary(QFileInfo(archivePath).absolutePath() + QStringLiteral("/.zip-XXXXXX"));
    if (!temporary.open())
        throw Exception(
            QStringLiteral("The archive \"%1\" cannot be created: %2").arg(archivePath, temporary.errorString()));
    // A temporary file is private to its owner; an archive is an ordinary
    // file. Set on the open file, before the name is given: a name can be
    // made a link to another file in between, an open file cannot.
    if (!temporary.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
            | QFileDevice::ReadOther))
        throw Exception(
            QStringLiteral("The archive \"%1\" cannot be given its permissions.").arg(archivePath));
    temporary.close();
    {
        QuaZip archive(temporary.fileName());
        archive.setUtf8Enabled(true);
        if (!archive.open(QuaZip::mdCreate))
            throw Exception(QStringLiteral("The archive \"%1\" cannot be created (error %2).")
                                .arg(archivePath)
                                .arg(archive.getZipError()));
        for (const auto& info : files)
            addFile(archive, info, byteProgress);
        archive.close();
        if (archive.getZipError() != UNZ_OK)
            throw Exception(QStringLiteral("The archive \"%1\" cannot be completed (error %2).")
                                .arg(archivePath)
                                .arg(archive.getZipError()));
    }
    if (QFile::exists(archivePath) && !QFile::remove(archivePath))
        throw Exception(QStringLiteral("The archive \"%1\" cannot be replaced.").arg(archivePath));
    if (!temporary.rename(archivePath))
        throw Exception(
            QStringLiteral("The archive \"%1\" cannot be written: %2").arg(archivePath, temporary.errorString()));
    temporary.setAutoRemove(false);
    byteProgress.finish();
    return int(files.size());
}

}
