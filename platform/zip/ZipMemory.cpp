/*
 * Reads and writes zip archives held wholly in memory, through QuaZip over a QBuffer. A reader
 * opens its archive once, in the constructor, and keeps it in State; open() gives a stream that
 * inflates one entry as it is read, and read() drains such a stream into a byte array. Streams
 * borrow the reader's archive and its `streaming` flag, so a stream must be gone before the next
 * open() and before the reader itself. One limit holds for each entry and another for the stated
 * sizes of the entries opened together. writeArchive() needs no reader and builds a new archive
 * from a list.
 */
#include "platform/zip/Zip.h"

#include <QBuffer>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <quazipnewinfo.h>

#include "platform/core/Errors.h"
#include "platform/zip/ZipMethod.h"

namespace zip {

// The order of the first three members matters: `buffer` points at `data` and `archive` at
// `buffer`. Members are built in this order and destroyed in reverse, so the archive goes before
// what it reads from.
struct ZipReader::State {
    QByteArray data;
    QBuffer buffer;
    QuaZip archive;
    QString sourceName;
    qint64 maxInflatedSize = 0;
    // The sizes the entries opened so far state.
    qint64 openedSize = 0;
    // Whether a stream is reading an entry (the archive reads one at a time).
    bool streaming = false;

    State(const QByteArray& bytes, const QString& name, qint64 maxInflated)
        : data(bytes)
        , buffer(&data)
        , archive(&buffer)
        , sourceName(name)
        , maxInflatedSize(maxInflated)
    {
    }
};

ZipReader::ZipReader(const QByteArray& data, const QString& sourceName, qint64 maxInflatedSize)
    : state_(std::make_unique<State>(data, sourceName, maxInflatedSize))
{
    if (!state_->archive.open(QuaZip::mdUnzip))
        throw Exception(QStringLiteral("\"%1\" is not a readable zip archive (error %2).")
                            .arg(sourceName)
                            .arg(state_->archive.getZipError()));
}

// Defaulted here, where State is a complete type, because the unique_ptr must be able to delete
// it.
ZipReader::~ZipReader() = default;

QStringList ZipReader::entryNames() const
{
    return state_->archive.getFileNameList();
}

bool ZipReader::contains(const QString& name) const
{
    // Although const, this moves the archive's current entry. Case is ignored, so "Part.XML" finds
    // "part.xml".
    return state_->archive.setCurrentFile(name, QuaZip::csInsensitive);
}

namespace {

    // One entry of the archive, inflated as it is read. The archive keeps
    // where each entry it has found lies, so finding one again is quick even
    // among thousands; it reads one entry at a time, so `streaming` is set
    // while the stream lives.
    class EntryStream final : public QIODevice {
    public:
        // Every check comes before the flag is set. When one throws, the destructor does not run,
        // so `streaming` is left as it was and the reader can open another entry.
        EntryStream(QuaZip& archive, bool& streaming, const QString& sourceName, const QString& name,
            qint64 maxSize)
            : entry_(&archive)
            , streaming_(streaming)
            , sourceName_(sourceName)
            , name_(name)
            , maxSize_(maxSize)
        {
            if (!archive.setCurrentFile(name, QuaZip::csInsensitive))
                throw Exception(QStringLiteral("\"%1\" has no part \"%2\".").arg(sourceName, name));
            QuaZipFileInfo64 info;
            if (!archive.getCurrentFileInfo(&info))
                throw Exception(cannotBeRead(archive.getZipError()));
            if (const auto method = unsupportedMethod(info.method); !method.isEmpty())
                throw Exception(
                    QStringLiteral("The part \"%1\" of \"%2\" is compressed with %3, a compression "
                                   "method that is not supported.")
                        .arg(name, sourceName, method));
            // The zip library inflates no more than the directory states.
            statedSize_ = info.uncompressedSize;
            // Tested before anything is inflated. An entry of exactly maxSize bytes still passes.
            if (statedSize_ > quint64(maxSize))
                throw Exception(tooLarge());
            if (!entry_.open(QIODevice::ReadOnly))
                throw Exception(cannotBeRead(entry_.getZipError()));
            // Opens this device itself, apart from the entry beneath it. Unbuffered keeps Qt from
            // holding a second copy of the data between readData() and the caller.
            QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
            streaming_ = true;
        }

        // The entry is closed before the flag is cleared, so the next open() finds the archive
        // free.
        ~EntryStream() override
        {
            entry_.close();
            streaming_ = false;
        }

        bool isSequential() const override { return true; }
        quint64 statedSize() const { return statedSize_; }

    protected:
        // Passes on what the entry inflates and keeps count of it. A failure is final: once
        // `failed_` is set, each later call returns -1 without touching the entry.
        qint64 readData(char* data, qint64 size) override
        {
            if (failed_)
                return -1;
            if (ended_ || size == 0)
                return 0;
            const qint64 count = entry_.read(data, size);
            if (count < 0)
                return fail(damaged(entry_.getZipError()));
            // No bytes means the end of the entry. `complete` is worked out before close(), and
            // the error is read again after it, because closing is when the library reports a
            // wrong checksum. An entry stating 1000 bytes that ends after 600 fails on its length.
            if (count == 0) {
                ended_ = true;
                // The checksum is only tested when the data ran to their
                // stated end, so a stream that breaks off early is caught by
                // its length.
                const bool complete = quint64(delivered_) == statedSize_ && entry_.getZipError() == UNZ_OK;
                entry_.close();
                if (!complete || entry_.getZipError() != UNZ_OK)
                    return fail(damaged(entry_.getZipError()));
                return 0;
            }
            delivered_ += count;
            // Counts the bytes really handed over, independently of the stated size tested on
            // opening.
            if (delivered_ > maxSize_)
                return fail(tooLarge());
            return count;
        }

        qint64 writeData(const char*, qint64) override { return -1; }

    private:
        // The text set here is what read() puts into the exception it throws.
        qint64 fail(const QString& problem)
        {
            failed_ = true;
            setErrorString(problem);
            return -1;
        }

        QString cannotBeRead(int error) const
        {
            return QStringLiteral("The part \"%1\" of \"%2\" cannot be read (error %3).")
                .arg(name_, sourceName_)
                .arg(error);
        }

        QString damaged(int error) const
        {
            return QStringLiteral("The part \"%1\" of \"%2\" is damaged (error %3).")
                .arg(name_, sourceName_)
                .arg(error);
        }

        QString tooLarge() const
        {
            return QStringLiteral("The part \"%1\" of \"%2\" is larger than %3 bytes.")
                .arg(name_, sourceName_)
                .arg(maxSize_);
        }

        QuaZipFile entry_;
        // Refers to the flag in the reader's State, which must therefore outlive the stream.
        bool& streaming_;
        QString sourceName_;
        QString name_;
        qint64 maxSize_ = 0;
        quint64 statedSize_ = 0;
        qint64 delivered_ = 0;
        bool ended_ = false;
        bool failed_ = false;
    };

}

std::unique_ptr<QIODevice> ZipReader::open(const QString& name, qint64 maxSize) const
{
    if (state_->streaming)
        throw Exception(QStringLiteral("A part of \"%1\" is opened while another is read.").arg(state_->sourceName));
    auto stream
        = std::make_unique<EntryStream>(state_->archive, state_->streaming, state_->sourceName, name, maxSize);
    const qint64 stated = qint64(stream->statedSize());
    // Subtracting keeps the test from overflowing, as adding two large sizes could. With a limit
    // of 100 and 70 already opened, an entry of 40 is refused because 40 > 30. The throw destroys
    // the stream, which clears the flag, and the refused size is not added.
    if (stated > state_->maxInflatedSize - state_->openedSize)
        throw Exception(QStringLiteral("The parts of \"%1\" read together are larger than %2 bytes.")
                            .arg(state_->sourceName)
                            .arg(state_->maxInflatedSize));
    // The sum is never lowered, so an entry opened twice counts twice.
    state_->openedSize += stated;
    return stream;
}

QByteArray ZipReader::read(const QString& name, qint64 maxSize) const
{
    const auto stream = open(name, maxSize);
    // Reads 65536 bytes at a time, so the result grows with what is really inflated and no memory
    // is set aside on the word of the stated size.
    static constexpr qint64 chunkSize = 1 << 16;
    QByteArray chunk(chunkSize, Qt::Uninitialized);
    QByteArray bytes;
    while (true) {
        const qint64 count = stream->read(chunk.data(), chunkSize);
        if (count < 0)
            throw Exception(stream->errorString());
        if (count == 0)
            return bytes;
        bytes.append(chunk.constData(), count);
    }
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
        // A short write counts as a failure, just as an entry that cannot be opened does.
        if (!file.open(QIODevice::WriteOnly, info) || file.write(entry.data) != entry.data.size())
            throw Exception(QStringLiteral("The part \"%1\" cannot be added to a zip archive (error %2).")
                                .arg(entry.name)
                                .arg(file.getZipError()));
        // Closing finishes the entry, so an error may show only now and is asked for again.
        file.close();
        if (file.getZipError() != UNZ_OK)
            throw Exception(QStringLiteral("The part \"%1\" cannot be added to a zip archive (error %2).")
                                .arg(entry.name)
                                .arg(file.getZipError()));
    }
    // Closing writes the zip directory into `data`. Until then the bytes are no complete archive,
    // so they are returned only after this has succeeded.
    archive.close();
    if (archive.getZipError() != UNZ_OK)
        throw Exception(QStringLiteral("A zip archive cannot be completed (error %1).").arg(archive.getZipError()));
    return data;
}

}
