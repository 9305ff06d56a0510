/*
 * ByteReader moves a position through bytes it does not own, so the data and the name given to it
 * must outlive it. Its typed reads, bytes and skip all go through take, which checks the range
 * before moving; a failed read therefore leaves the position where it was. The put functions
 * append in the same byte order, and setU32At overwrites bytes that are already there.
 */
#pragma once
// Little-endian binary reading and writing for the .xls containers and
// records. The reader checks every read against the end of its data and
// throws Exception naming what was being read, so a damaged length or offset
// becomes an error instead of a read beyond the buffer.

#include <cstring>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtEndian>

#include "platform/core/Errors.h"

namespace sheet {

class ByteReader final {
public:
    ByteReader(QByteArrayView data, const char* what)
        : data_(data), what_(what)
    {
    }

    qsizetype position() const { return position_; }
    qsizetype size() const { return data_.size(); }
    qsizetype remaining() const { return data_.size() - position_; }
    bool atEnd() const { return position_ >= data_.size(); }

    void seek(qsizetype position)
    {
        // A position equal to the size is allowed and means the end of the data.
        if (position < 0 || position > data_.size())
            fail(position, 0);
        position_ = position;
    }
    void skip(qsizetype count) { take(count); }

    quint8 u8() { return quint8(*take(1)); }
    quint16 u16() { return qFromLittleEndian<quint16>(take(2)); }
    quint32 u32() { return qFromLittleEndian<quint32>(take(4)); }
    quint64 u64() { return qFromLittleEndian<quint64>(take(8)); }
    double f64()
    {
        const quint64 bits = u64();
        double value = 0;
        // Copies the bit pattern instead of converting the number: 0x3FF0000000000000 becomes 1.0.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // The result is a view into the reader's data, not a copy.
    QByteArrayView bytes(qsizetype count) { return QByteArrayView(take(count), count); }

private:
    const char* take(qsizetype count)
    {
        // Comparing with what remains avoids adding a huge count to the position, which could
        // overflow.
        if (count < 0 || count > remaining())
            fail(position_, count);
        const char* at = data_.data() + position_;
        position_ += count;
        return at;
    }

    [[noreturn]] void fail(qsizetype position, qsizetype count) const
    {
        throw Exception(QStringLiteral("the %1 is cut short (%2 bytes wanted at offset %3 of %4).")
                            .arg(QLatin1String(what_))
                            .arg(count)
                            .arg(position)
                            .arg(data_.size()));
    }

    QByteArrayView data_;
    const char* what_;
    qsizetype position_ = 0;
};

inline void putU8(QByteArray& out, quint8 value)
{
    out.append(char(value));
}

inline void putU16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

inline void putU32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

inline void putF64(QByteArray& out, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    qToLittleEndian(bits, bytes);
    out.append(bytes, 8);
}

inline void setU32At(QByteArray& out, qsizetype position, quint32 value)
{
    // The array does not grow here: position must be at least 0 and position + 4 at most
    // out.size().
    qToLittleEndian(value, out.data() + position);
}

}
