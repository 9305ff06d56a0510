/*
 * Splits a workbook stream into records and reads numbers and strings from their data.
 * RecordReader gives each record its CONTINUE data as separate segments; RecordData reads across
 * them but keeps the borders, because a string has a new flags byte there. Segments are views into
 * the stream and RecordData refers to its Record, so stream and record must outlive their use.
 */
#include "platform/sheet/BiffRecords.h"

#include "platform/core/Errors.h"
#include "platform/sheet/ByteStream.h"

namespace sheet::biff {

RecordReader::RecordReader(QByteArrayView stream, qsizetype offset)
    : stream_(stream), position_(offset)
{
    if (offset < 0 || offset > stream.size())
        throw Exception(QStringLiteral("a sheet starts at offset %1, outside the workbook stream.").arg(offset));
}

bool RecordReader::next(Record& record)
{
    // Padding after the last record (the stream is rounded up) ends the walk.
    if (stream_.size() - position_ < 4)
        return false;
    ByteReader reader(stream_, "workbook stream");
    reader.seek(position_);
    record.type = reader.u16();
    record.offset = position_;
    record.segments.clear();
    record.segments.push_back(reader.bytes(reader.u16()));
    while (reader.remaining() >= 4) {
        const auto at = reader.position();
        if (reader.u16() != Continue) {
            // The header belongs to the next record, so the reader steps back in front of it.
            reader.seek(at);
            break;
        }
        record.segments.push_back(reader.bytes(reader.u16()));
    }
    // Moves on only once the whole record was read. A record at 0 with 8224 bytes and a CONTINUE
    // of 100 leaves the position at 8332 (4 + 8224 + 4 + 100).
    position_ = reader.position();
    return true;
}

RecordData::RecordData(const Record& record)
    : record_(record)
{
}

bool RecordData::atEnd() const
{
    for (size_t s = segment_; s < record_.segments.size(); ++s) {
        // Bytes already used count only in the current segment; empty segments after it do not
        // count as data.
        const qsizetype used = s == segment_ ? position_ : 0;
        if (record_.segments[s].size() > used)
            return false;
    }
    return true;
}

void RecordData::cutShort() const
{
    throw Exception(QStringLiteral("the record of type 0x%1 at offset %2 is cut short.")
                        .arg(record_.type, 4, 16, QLatin1Char('0'))
                        .arg(record_.offset));
}

quint8 RecordData::u8()
{
    // Loops because a CONTINUE record may be empty, so several segments can be passed at once.
    while (segment_ < record_.segments.size() && position_ >= record_.segments[segment_].size()) {
        ++segment_;
        position_ = 0;
    }
    if (segment_ >= record_.segments.size())
        cutShort();
    return quint8(record_.segments[segment_][position_++]);
}

quint16 RecordData::u16()
{
    // Read in its own statement to fix the order of the two reads: bytes 34 12 give 0x1234. Going
    // through u8 lets a number straddle two segments.
    const quint16 low = u8();
    return quint16(low | (quint16(u8()) << 8));
}

quint32 RecordData::u32()
{
    const quint32 low = u16();
    return low | (quint32(u16()) << 16);
}

double RecordData::f64()
{
    QByteArray bytes;
    for (int i = 0; i < 8; ++i)
        bytes.append(char(u8()));
    return ByteReader(bytes, "number").f64();
}

void RecordData::skip(qsizetype count)
{
    while (count > 0) {
        if (segment_ >= record_.segments.size())
            cutShort();
        const qsizetype available = record_.segments[segment_].size() - position_;
        if (available <= 0) {
            ++segment_;
            position_ = 0;
            continue;
        }
        const qsizetype step = std::min(available, count);
        position_ += step;
        count -= step;
    }
}

QString RecordData::characters(qsizetype count, bool highByte)
{
    QString text;
    // The count may come from a damaged file, so the space reserved up front is capped; longer
    // text still grows as it is read.
    text.reserve(std::min<qsizetype>(count, 32767));
    while (count > 0) {
        if (segment_ >= record_.segments.size())
            cutShort();
        if (position_ >= record_.segments[segment_].size()) {
            ++segment_;
            position_ = 0;
            if (segment_ >= record_.segments.size())
                cutShort();
            // A string of 5 characters may have 3 as single bytes and, after a flags byte of 1,
            // the other 2 as four bytes. This is reached only while characters are missing, so a
            // string ending at the border leaves the next segment untouched.
            highByte = (u8() & 0x01) != 0;
            continue;
        }
        if (highByte)
            text.append(QChar(u16()));
        else
            text.append(QChar(u8()));
        --count;
    }
    return text;
}

QString RecordData::unicodeString(bool longCount)
{
    const qsizetype count = longCount ? u16() : u8();
    const quint8 flags = u8();
    // The run count and phonetic size stand before the characters but their data after them, so
    // both are read now and skipped at the end, at 4 bytes per run.
    const quint16 runs = (flags & 0x08) ? u16() : 0;
    const quint32 phoneticBytes = (flags & 0x04) ? u32() : 0;
    auto text = characters(count, (flags & 0x01) != 0);
    skip(qsizetype(runs) * 4);
    skip(qsizetype(phoneticBytes));
    return text;
}

QString RecordData::byteString(bool longCount, QStringDecoder& decoder)
{
    const qsizetype count = longCount ? u16() : u8();
    QByteArray bytes;
    // Bytes are gathered across segments with no flags byte at the borders, unlike in characters.
    for (qsizetype i = 0; i < count; ++i)
        bytes.append(char(u8()));
    return decoder.decode(bytes);
}

QStringDecoder codePageDecoder(int codePage)
{
    QByteArray name;
    switch (codePage) {
    case 367:
        name = "US-ASCII";
        break;
    case 932:
        name = "Shift_JIS";
        break;
    case 936:
        name = "GBK";
        break;
    case 949:
        name = "windows-949";
        break;
    case 950:
        name = "Big5";
        break;
    case 10000:
    case 32768:
        name = "macintosh";
        break;
    case 65001:
        name = "UTF-8";
        break;
    default:
        if (codePage == 874 || (codePage >= 1250 && codePage <= 1258))
            name = "windows-" + QByteArray::number(codePage);
        else if (codePage >= 437 && codePage <= 869)
            name = "IBM" + QByteArray::number(codePage);
        break;
    }
    if (!name.isEmpty()) {
        QStringDecoder decoder(name.constData());
        // The decoder may be unavailable on this system, in which case the fallback below is used
        // as for an unknown number.
        if (decoder.isValid())
            return decoder;
    }
    return QStringDecoder("windows-1252");
}

}
