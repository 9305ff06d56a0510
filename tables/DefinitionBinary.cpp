/*
 * Turns a table definition into its binary form and back. encodeDefinition appends the parts in
 * order to one byte array; decodeDefinition runs a Decoder, whose read position moves forward
 * through the bytes and whose checks throw at the first fault. Both sides rely on the same marks,
 * byte order and field numbering, so a change to one needs the matching change to the other.
 */
#include "tables/DefinitionBinary.h"

#include <algorithm>

#include <QString>

#include "platform/core/Errors.h"

namespace tables {

namespace {

    // The string literals end in a zero byte of their own, which makes each array five bytes long;
    // appending markSize bytes therefore writes the mark and its zero together.
    constexpr char versionMark[] = "0002"; // each mark is followed by a zero byte in the data
    constexpr char endMark[] = "ABCD";
    constexpr qsizetype markSize = 5;
    constexpr int fieldNameCharactersThatCount = 31;

    // Low byte first: 300 (0x012C) is written as 0x2C, 0x01.
    void putUint16(QByteArray& out, std::uint16_t value)
    {
        out.append(char(value & 0xff));
        out.append(char(value >> 8));
    }

    // The limit is checked on the Latin-1 bytes, because their count must fit the single length
    // byte. definitionName serves only the message.
    void putName(QByteArray& out, const QString& name, const QString& definitionName)
    {
        const QByteArray latin = name.toLatin1();
        if (latin.size() > 255)
            throw Exception(QStringLiteral("Table definition %1: name \"%2\" is longer than 255 characters")
                                .arg(definitionName, name));
        out.append(char(latin.size()));
        out.append(latin);
    }

    // The switch has no default, so a code that is not listed falls through to false. A logical
    // type added to the enumeration has to be listed here too, or decoding refuses it; the same
    // holds for knownBtrieveType.
    bool knownLogicalType(std::uint16_t code)
    {
        switch (LogicalType(code)) {
        case LogicalType::String:
        case LogicalType::Date:
        case LogicalType::Memo:
        case LogicalType::Boolean:
        case LogicalType::SmallInt:
        case LogicalType::Integer:
        case LogicalType::Float:
        case LogicalType::Time:
        case LogicalType::UnsignedSmall:
            return true;
        }
        return false;
    }

    bool knownBtrieveType(std::uint16_t code)
    {
        switch (BtrieveType(code)) {
        case BtrieveType::String:
        case BtrieveType::Integer:
        case BtrieveType::Float:
        case BtrieveType::Date:
        case BtrieveType::Time:
        case BtrieveType::Decimal:
        case BtrieveType::Money:
        case BtrieveType::Logical:
        case BtrieveType::Numeric:
        case BtrieveType::ZString:
        case BtrieveType::Note:
        case BtrieveType::UnsignedBinary:
        case BtrieveType::AutoInc:
        case BtrieveType::Bit:
            return true;
        }
        return false;
    }

    // Reads one definition per object: pos_ is never set back, so decode is to be called once.
    class Decoder final {
    public:
        explicit Decoder(QByteArrayView bytes)
            : bytes_(bytes)
        {
        }

        TableDef decode()
        {
            TableDef def;
            def.name = name(QStringLiteral("definition name"));
            // Kept from here on so that later errors can name the definition; until then fail uses
            // the message without a name.
            name_ = def.name;
            if (!atMark(versionMark)) {
                // Takes at most what is left of the data, so a cut-off version can still be
                // quoted; zero bytes are removed for the message.
                const QByteArrayView found = bytes_.sliced(pos_, std::min(markSize, bytes_.size() - pos_));
                fail(QStringLiteral("version \"%1\" is not 0002, the only version read")
                         .arg(QString::fromLatin1(found.toByteArray()).remove(QChar(0))));
            }
            pos_ += markSize;
            for (;;) {
                // The whole end mark is tested first, then a cut one or the end of the data, and
                // only then is a field read. Otherwise a damaged end mark would be reported as a
                // broken field entry.
                if (atMark(endMark))
                    break;
                if (pos_ >= bytes_.size() || startsLikeEndMark())
                    fail(QStringLiteral("missing end marker ABCD"));
                // The number expected is one more than the fields read so far: after two fields
                // the next entry must carry 3.
                def.fields.push_back(field(std::uint16_t(def.fields.size() + 1)));
            }
            pos_ += markSize;
            if (pos_ != bytes_.size())
                fail(QStringLiteral("%1 bytes after the end marker").arg(bytes_.size() - pos_));
            return def;
        }

    private:
        [[noreturn]] void fail(const QString& message) const
        {
            if (name_.isEmpty())
                throw Exception(QStringLiteral("Table definition: %1").arg(message));
            throw Exception(QStringLiteral("Table definition %1: %2").arg(name_, message));
        }

        // Called before bytes are taken. pos_ never passes the end, so the difference is the
        // number of bytes left, and zero is enough for an empty name.
        void need(qsizetype count, const QString& what) const
        {
            if (bytes_.size() - pos_ < count)
                fail(QStringLiteral("data ends inside %1").arg(what));
        }

        bool atMark(const char* mark) const
        {
            // The length test stands first because sliced and the index need five bytes to be
            // there.
            return bytes_.size() - pos_ >= markSize && bytes_.sliced(pos_, 4) == QByteArrayView(mark, 4)
                && bytes_[pos_ + 4] == '\0';
        }

        // A cut or damaged end marker: the four characters (or what is left of
        // them) without the zero byte. A field entry never begins with "ABCD".
        bool startsLikeEndMark() const
        {
            const qsizetype n = std::min<qsizetype>(4, bytes_.size() - pos_);
            return bytes_.sliced(pos_, n) == QByteArrayView(endMark, n);
        }

        std::uint16_t uint16(const QString& what)
        {
            need(2, what);
            // The casts to unsigned keep a byte of 0x80 or more from turning negative where char
            // is signed, which would spoil the combined value.
            const auto low = std::uint8_t(bytes_[pos_]);
            const auto high = std::uint8_t(bytes_[pos_ + 1]);
            pos_ += 2;
            return std::uint16_t(low | (high << 8));
        }

        QString name(const QString& what)
        {
            need(1, what);
            const auto length = std::uint8_t(bytes_[pos_]);
            ++pos_;
            need(length, what);
            const QString text = QString::fromLatin1(bytes_.sliced(pos_, length).toByteArray());
            pos_ += length;
            return text;
        }

        // An entry takes 19 bytes plus its name: two for the number, one for the name's length and
        // sixteen for the eight values after it. A field named with four characters thus takes 23.
        FieldDef field(std::uint16_t expected)
        {
            const QString entry = QStringLiteral("field entry %1").arg(expected);
            FieldDef f;
            f.number = uint16(entry);
            if (f.number != expected)
                fail(QStringLiteral("field number %1 out of order, expected %2").arg(f.number).arg(expected));
            // name moves past all stored characters before the cut, so a name of 40 advances 41
            // bytes, keeps 31 characters, and the next value is still read from the right place.
            f.name = name(entry).left(fieldNameCharactersThatCount);
            const std::uint16_t logical = uint16(entry);
            f.subtype = uint16(entry);
            f.size = uint16(entry);
            f.decimalsOrBit = uint16(entry);
            f.offset = uint16(entry);
            f.length = uint16(entry);
            const std::uint16_t btrieve = uint16(entry);
            const std::uint16_t lengthAgain = uint16(entry);
            // The checks wait until the whole entry is read, so a truncated entry is reported as
            // such. The codes become enumeration values only after they have passed.
            if (!knownLogicalType(logical))
                fail(QStringLiteral("field %1 has unknown logical type %2").arg(f.name).arg(logical));
            if (!knownBtrieveType(btrieve))
                fail(QStringLiteral("field %1 has unknown Btrieve type %2").arg(f.name).arg(btrieve));
            if (lengthAgain != f.length)
                fail(QStringLiteral("field %1: length %2 and length again %3 differ")
                         .arg(f.name)
                         .arg(f.length)
                         .arg(lengthAgain));
            f.logicalType = LogicalType(logical);
            f.btrieveType = BtrieveType(btrieve);
            return f;
        }

        // A view does not own its data; the caller's bytes must stay alive until decode has
        // returned.
        QByteArrayView bytes_;
        qsizetype pos_ = 0;
        QString name_;
    };

}

QByteArray encodeDefinition(const TableDef& def)
{
    QByteArray out;
    putName(out, def.name, def.name);
    out.append(versionMark, markSize);
    // The position in the vector must agree with the stored number, as the decoder demands the
    // same order when reading.
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        const FieldDef& f = def.fields[i];
        if (f.number != i + 1)
            throw Exception(QStringLiteral("Table definition %1: field %2 is numbered %3, expected %4")
                                .arg(def.name, f.name)
                                .arg(f.number)
                                .arg(i + 1));
        putUint16(out, f.number);
        putName(out, f.name, def.name);
        putUint16(out, std::uint16_t(f.logicalType));
        putUint16(out, f.subtype);
        putUint16(out, f.size);
        putUint16(out, f.decimalsOrBit);
        putUint16(out, f.offset);
        putUint16(out, f.length);
        putUint16(out, std::uint16_t(f.btrieveType));
        // The length goes out a second time because the decoder compares the two.
        putUint16(out, f.length);
    }
    out.append(endMark, markSize);
    return out;
}

TableDef decodeDefinition(QByteArrayView bytes) { return Decoder(bytes).decode(); }

}
