#pragma once
// The BIFF records of the .xls workbook stream that this layer reads or
// writes, and reading them: a record is a 2-byte type, a 2-byte length and
// its data; data longer than a record holds continue in CONTINUE records.
// Strings in BIFF8 are UTF-16 or, "compressed", Latin-1 bytes, and may switch
// between the two where they cross into a CONTINUE record; in BIFF5 they are
// bytes in the workbook's code page.

#include <vector>

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace sheet::biff {

inline constexpr quint16 Formula = 0x0006;
inline constexpr quint16 Eof = 0x000A;
inline constexpr quint16 DateMode = 0x0022;
inline constexpr quint16 FilePass = 0x002F;
inline constexpr quint16 Font = 0x0031;
inline constexpr quint16 Continue = 0x003C;
inline constexpr quint16 Window1 = 0x003D;
inline constexpr quint16 CodePage = 0x0042;
inline constexpr quint16 DefColWidth = 0x0055;
inline constexpr quint16 ColInfo = 0x007D;
inline constexpr quint16 BoundSheet = 0x0085;
inline constexpr quint16 MulRk = 0x00BD;
inline constexpr quint16 MulBlank = 0x00BE;
inline constexpr quint16 RString = 0x00D6;
inline constexpr quint16 Xf = 0x00E0;
inline constexpr quint16 Sst = 0x00FC;
inline constexpr quint16 LabelSst = 0x00FD;
inline constexpr quint16 ExtSst = 0x00FF;
inline constexpr quint16 Dimensions = 0x0200;
inline constexpr quint16 Blank = 0x0201;
inline constexpr quint16 Number = 0x0203;
inline constexpr quint16 Label = 0x0204;
inline constexpr quint16 BoolErr = 0x0205;
inline constexpr quint16 String = 0x0207;
inline constexpr quint16 Window2 = 0x023E;
inline constexpr quint16 Rk = 0x027E;
inline constexpr quint16 Style = 0x0293;
inline constexpr quint16 Format = 0x041E;
inline constexpr quint16 Bof = 0x0809;

inline constexpr quint16 versionBiff5 = 0x0500;
inline constexpr quint16 versionBiff8 = 0x0600;
inline constexpr quint16 bofGlobals = 0x0005;
inline constexpr quint16 bofWorksheet = 0x0010;

// The columns a BIFF8 worksheet holds.
inline constexpr int maxColumns = 256;

// The most data one record holds in BIFF8.
inline constexpr qsizetype maxRecordData = 8224;

struct Record {
    quint16 type = 0;
    qsizetype offset = 0; // of the record header in the stream
    std::vector<QByteArrayView> segments; // the record's data, then each CONTINUE's
};

// Walks the records of a stream from an offset, joining CONTINUE records to
// the record before them. Throws Exception for a record running past the end.
class RecordReader final {
public:
    RecordReader(QByteArrayView stream, qsizetype offset);
    // The next record; false at the end of the stream.
    bool next(Record& record);

private:
    QByteArrayView stream_;
    qsizetype position_ = 0;
};

// Reads a record's data across its segments. Every read is checked; running
// out throws Exception naming the record.
class RecordData final {
public:
    explicit RecordData(const Record& record);

    bool atEnd() const;
    quint8 u8();
    quint16 u16();
    quint32 u32();
    double f64();
    void skip(qsizetype count);

    // `count` characters of a BIFF8 string whose flags said `highByte`
    // (UTF-16) or not (Latin-1); a new flags byte starts every continuation.
    QString characters(qsizetype count, bool highByte);
    // A BIFF8 string with a 2-byte (`longCount`) or 1-byte length, its flags
    // and, when flagged, rich-text runs and phonetic data (skipped).
    QString unicodeString(bool longCount);
    // A BIFF5 string: a 2-byte or 1-byte length and bytes in the code page.
    QString byteString(bool longCount, QStringDecoder& decoder);

private:
    [[noreturn]] void cutShort() const;
    const Record& record_;
    size_t segment_ = 0;
    qsizetype position_ = 0;
};

// A decoder for a BIFF5 code page number (1252 when it is unknown).
QStringDecoder codePageDecoder(int codePage);

}
