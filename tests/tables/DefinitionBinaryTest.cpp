/*
 * Pins down the binary form of a table definition: the bytes written, what is read back and the
 * message for each kind of damage. One small sample serves the byte comparison and, once encoded,
 * is the base that the damage test cuts and patches at fixed offsets, so a change to sample()
 * affects both. The round trip compares the definition name and the fields.
 */
#include "tables/DefinitionBinary.h"

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "tables/TableDefinitions.h"

namespace {

// The two names differ in length, so the encoded entries do too: 23 and 21 bytes. Offset 0x0102
// has two different bytes and so shows the byte order.
TableDef sample()
{
    TableDef def;
    def.name = QStringLiteral("AB");
    FieldDef code;
    code.number = 1;
    code.name = QStringLiteral("code");
    code.logicalType = LogicalType::String;
    code.size = 10;
    code.offset = 0x0102;
    code.length = 11;
    code.btrieveType = BtrieveType::ZString;
    FieldDef flag;
    flag.number = 2;
    flag.name = QStringLiteral("on");
    flag.logicalType = LogicalType::Boolean;
    flag.size = 4;
    flag.decimalsOrBit = 2;
    flag.offset = 11;
    flag.length = 1;
    flag.btrieveType = BtrieveType::Bit;
    def.fields = { code, flag };
    return def;
}

// Gives an empty string when decoding succeeds, which matches none of the expected messages.
QString binaryErrorOf(const QByteArray& bytes)
{
    try {
        tables::decodeDefinition(bytes);
    } catch (const Exception& e) {
        return e.message();
    }
    return {};
}

// A differing field count returns from this helper before any index is used, while the caller's
// loop goes on to the next definition.
void expectSameFields(const TableDef& actual, const TableDef& expected)
{
    EXPECT_EQ(actual.name, expected.name);
    ASSERT_EQ(actual.fields.size(), expected.fields.size());
    for (std::size_t i = 0; i < actual.fields.size(); ++i) {
        const FieldDef& a = actual.fields[i];
        const FieldDef& e = expected.fields[i];
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_EQ(a.number, e.number);
        EXPECT_EQ(a.name, e.name);
        EXPECT_EQ(a.logicalType, e.logicalType);
        EXPECT_EQ(a.subtype, e.subtype);
        EXPECT_EQ(a.size, e.size);
        EXPECT_EQ(a.decimalsOrBit, e.decimalsOrBit);
        EXPECT_EQ(a.offset, e.offset);
        EXPECT_EQ(a.length, e.length);
        EXPECT_EQ(a.btrieveType, e.btrieveType);
    }
}

}

TEST(DefinitionBinary, WritesTheFormatByteForByte)
{
    // The lengths are given because the data holds zero bytes, at which a plain C string would
    // end. The literals are split after \x02 and \x04, since a hex escape would take the following
    // A or c as further digits. Apart from the one-byte name length, numbers take two bytes, low
    // byte first: offset 0x0102 is written 02 01.
    const QByteArray expected = QByteArray("\x02"
                                           "AB"
                                           "0002\0",
                                    8)
        + QByteArray("\x01\x00"
                     "\x04"
                     "code"
                     "\x01\x00"
                     "\x00\x00"
                     "\x0a\x00"
                     "\x00\x00"
                     "\x02\x01"
                     "\x0b\x00"
                     "\x0b\x00"
                     "\x0b\x00",
            23)
        + QByteArray("\x02\x00"
                     "\x02"
                     "on"
                     "\x04\x00"
                     "\x00\x00"
                     "\x04\x00"
                     "\x02\x00"
                     "\x0b\x00"
                     "\x01\x00"
                     "\x10\x00"
                     "\x01\x00",
            21)
        + QByteArray("ABCD\0", 5);
    EXPECT_EQ(tables::encodeDefinition(sample()).toHex(' '), expected.toHex(' '));
}

TEST(DefinitionBinary, EveryCompiledDefinitionSurvivesARoundTrip)
{
    for (const TableDef& def : tables::compiledDefinitions())
        expectSameFields(tables::decodeDefinition(tables::encodeDefinition(def)), def);
}

TEST(DefinitionBinary, OnlyTheFirst31CharactersOfAFieldNameCount)
{
    TableDef def = sample();
    // The name has 36 characters, three times ten and six more; the first thirty and the next a
    // are kept.
    def.fields[0].name = QStringLiteral("abcdefghijabcdefghijabcdefghijabcdef");
    EXPECT_EQ(tables::decodeDefinition(tables::encodeDefinition(def)).fields[0].name,
        "abcdefghijabcdefghijabcdefghija");
}

TEST(DefinitionBinary, RejectsDamagedDataWithAClearMessage)
{
    const QByteArray good = tables::encodeDefinition(sample());
    // The sample encodes to 57 bytes: a header of 1 + 2 + 5, entries of 23 and 21, and a marker of
    // 5. The entries thus start at 8 and 31 and the marker at 52.
    const qsizetype firstField = 8;
    const qsizetype secondField = firstField + 23;
    const qsizetype endMarker = good.size() - 5;

    QByteArray oldVersion = good;
    oldVersion.replace(3, 4, "0001");
    QByteArray noMarker = good.left(endMarker);
    QByteArray cutMarker = good.left(good.size() - 1);
    QByteArray trailing = good + "x";
    QByteArray lengthAgain = good;
    // An entry ends with the stored type, the length and the length again, two bytes each, so
    // counting back from the second entry reaches the repeat at 2 and the type at 6.
    lengthAgain[secondField - 2] = 12;
    QByteArray badLogical = good;
    // Two bytes of number, one of name length and four of name come before the logical type.
    badLogical[firstField + 7] = 9;
    QByteArray badBtrieve = good;
    badBtrieve[secondField - 4] = 13;
    QByteArray badNumber = good;
    badNumber[secondField] = 3;
    // Six of the entry's 21 bytes remain, which ends halfway through its logical type.
    QByteArray cutField = good.left(secondField + 6);

    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message;
    };
    const Case cases[] = {
        { "empty", QByteArray(), "Table definition: data ends inside definition name" },
        { "wrong version", oldVersion,
            "Table definition AB: version \"0001\" is not 0002, the only version read" },
        { "no end marker", noMarker, "Table definition AB: missing end marker ABCD" },
        { "end marker cut", cutMarker, "Table definition AB: missing end marker ABCD" },
        { "bytes after the end", trailing, "Table definition AB: 1 bytes after the end marker" },
        { "length again differs", lengthAgain,
            "Table definition AB: field code: length 11 and length again 12 differ" },
        { "unknown logical type", badLogical, "Table definition AB: field code has unknown logical type 9" },
        { "unknown Btrieve type", badBtrieve, "Table definition AB: field code has unknown Btrieve type 13" },
        { "number out of order", badNumber, "Table definition AB: field number 3 out of order, expected 2" },
        { "field cut short", cutField, "Table definition AB: data ends inside field entry 2" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(binaryErrorOf(c.bytes).toStdString(), std::string(c.message));
    }
}
