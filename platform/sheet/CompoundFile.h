#pragma once
// The compound file (OLE structured storage) that holds an .xls workbook: a
// small file system of fixed-size sectors, sector chains kept in a
// file allocation table, and a directory of named streams. Only streams in
// the root storage are read, which is where the workbook stream lives.
//
// Reading checks every sector number against the file and every chain
// against loops, so a damaged file gives an Exception (with a message to be
// completed by the caller with the file name), never a read out of bounds or
// an endless loop.

#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

namespace sheet {

class CompoundFileReader final {
public:
    // Parses the header, allocation tables and directory of `data`.
    // Throws Exception when they are damaged.
    explicit CompoundFileReader(const QByteArray& data);

    // The content of the stream `name` in the root storage (letter case
    // ignored); nullopt when there is none. Throws Exception when the
    // stream's sectors are damaged.
    std::optional<QByteArray> stream(const QString& name) const;

private:
    struct Entry {
        QString name;
        quint8 type = 0;
        quint32 left = 0;
        quint32 right = 0;
        quint32 child = 0;
        quint32 start = 0;
        quint64 size = 0;
    };

    QByteArrayView sector(quint32 id) const;
    std::vector<quint32> chain(quint32 start, const std::vector<quint32>& table, const char* what) const;
    QByteArray readSectors(quint32 start, quint64 size) const;
    QByteArray readMiniSectors(quint32 start, quint64 size) const;
    const QByteArray& miniStream() const;

    QByteArray data_;
    qsizetype sectorSize_ = 512;
    std::vector<quint32> fat_;
    std::vector<quint32> miniFat_;
    std::vector<Entry> entries_;
    mutable std::optional<QByteArray> miniStream_;
};

// A compound file (version 3, 512-byte sectors) whose root storage holds
// `streams` by name. A stream shorter than 4096 bytes is padded with zero
// bytes to that length: shorter ones would belong in the mini stream, which
// this writer does not build, and the workbook stream ends at its own end
// record, so readers ignore the padding.
QByteArray writeCompoundFile(const std::vector<std::pair<QString, QByteArray>>& streams);

}
