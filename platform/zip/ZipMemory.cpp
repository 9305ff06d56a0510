#include "platform/zip/Zip.h"

#include <QBuffer>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <quazipnewinfo.h>

#include "platform/core/Errors.h"
#include "platform/zip/ZipMethod.h"

namespace zip {

struct ZipReader::State {
    QByteArray data;
    QBuffer buffer;
    QuaZip archive;
    QString sourceName;

    State(const QByteArray& bytes, const QString& name)
        : data(bytes), buffer(&data), archive(&buffer), sourceName(name)
    {
    }
};

ZipReader::ZipReader(const QByteArray& data, const QString& sourceName)
    : state_(std::make_unique<State>(data, sourceName))
{
    if (!state_->archive.open(QuaZip::mdUnzip))
        throw Exception(QStringLiteral("\"%1\" is not a readable zip archive (error %2).")
                            .arg(sourceName)
                            .arg(state_->archive.getZipError()));
}

ZipReader::~ZipReader() = default;

QStringList ZipReader::entryNames() const
{
    return state_->archive.getFileNameList();
}

bool ZipReader::contains(const QString& name) const
{
    return state_->archive.setCurrentFile(name, QuaZip::csInsensitive);
}

QByteArray ZipReader::read(const QString& name, qint64 maxSize) const
{
    auto& archive = state_->archive;
    if (!archive.setCurrentFile(name, QuaZip::csInsensitive))
        throw Exception(QStringLiteral("\"%1\" has no part \"%2\".").arg(state_->sourceName, name));
    QuaZipFileInfo64 info;
    if (!archive.getCurrentFileInfo(&info))
        throw Exception(QStringLiteral("The part \"%1\" of \"%2\" cannot be read (error %3).")
                            .arg(name, state_->sourceName)
                            .arg(archive.getZipError()));
    if (const auto method = unsupportedMethod(info.method); !method.isEmpty())
        throw Exception(
            QStringLiteral("The part \"%1\" of \"%2\" is compressed with %3, a compression method that is not supported.")
                .arg(name, state_->sourceName, method));
    QuaZipFile entry(&archive);
    if (!entry.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The part \"%1\" of \"%2\" cannot be read (error %3).")
                            .arg(name, state_->sourceName)
                            .arg(entry.getZipError()));
    // The size in the directory may lie; the read itself is bounded.
    static constexpr qint64 chunkSize = 1 << 16;
    QByteArray bytes;
    while (true) {
        const auto chunk = entry.read(chunkSize);
        if (chunk.isEmpty())
            break;
        if (bytes.size() + chunk.size() > maxSize)
            throw Exception(QStringLiteral("The part \"%1\" of \"%2\" is larger than %3 bytes.")
                                .arg(name, state_->sourceName)
                                .arg(maxSize));
        bytes += chunk;
    }
    // The checksum is only tested when the data ran to their stated end, so a
    // stream that breaks off early is caught by its length.
    const bool complete = quint64(bytes.size()) == info.uncompressedSize && entry.getZipError() == UNZ_OK;
    entry.close();
    if (!complete || entry.getZipError() != UNZ_OK)
        throw Exception(QStringLiteral("The part \"%1\" of \"%2\" is damaged (error %3).")
                            .arg(name, state_->sourceName)
                            .arg(entry.getZipError()));
    return bytes;
}

QByteArray writeArchive(const QList<ZipEntry>& entries)
{
    QByteArray data;
    QBuffer buffer(&data);
    QuaZip archive(&buffer);
    archive.setUtf8Enabled(true);
    if (!archive.open(QuaZip::mdCreate))
        throw Exception(QStringLiteral("A zip archive cannot be created (error %1).").arg(archive.getZipError()));
    for (const auto& entry : entries) {
        QuaZipFile file(&archive);
        // The mode of an ordinary file, so that an unzip tool extracts files
        // their owner can read and write.
        QuaZipNewInfo info(entry.name);
        info.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
            | QFileDevice::ReadOther);
        if (!file.open(QIODevice::WriteOnly, info) || file.write(entry.data) != entry.data.size())
            throw Exception(QStringLiteral("The part \"%1\" cannot be added to a zip archive (error %2).")
                                .arg(entry.name)
                                .arg(file.getZipError()));
        file.close();
        if (file.getZipError() != UNZ_OK)
            throw Exception(QStringLiteral("The part \"%1\" cannot be added to a zip archive (error %2).")
                                .arg(entry.name)
                                .arg(file.getZipError()));
    }
    archive.close();
    if (archive.getZipError() != UNZ_OK)
        throw Exception(QStringLiteral("A zip archive cannot be completed (error %1).").arg(archive.getZipError()));
    return data;
}

}
