#include "tables/DefinitionText.h"

#include <gtest/gtest.h>

#include "platform/core/Errors.h"

namespace {

// Ends with a newline, so that a body can be joined straight on.
const QByteArray header = "definition SAMPLE\nfile SAMPLE.DAT\n";

// Gives an empty string when the text is accepted; no expected message is empty, so a fault that
// goes unnoticed fails the test.
QString errorOf(const QByteArray& text)
{
    try {
        tables::parseDefinitionText(QStringLiteral("defs/SAMPLE.tdef"), text);
    } catch (const Exception& e) {
        return e.message();
    }
    return {};
}

}

TEST(DefinitionText, DerivesLogicalTypeSubtypeAndSize)
{
    // The columns are number, name, logical type, stored type, length, decimals or mask, and
    // offset. The outer bars are optional, as field 2 shows, and a string may give 0 decimals or
    // none. The two BIT fields share the byte at offset 39 under masks 1 and 2.
    const QByteArray text = header
        + "# a comment line\n"
          "1  | code     | string 10  | ZSTRING | 11    |        | 0   # trailing comment\n"
          "| 2 | name     | string 5   | STRING  | 5     | 0      | 11 |\n"
          "3  | flag     | smallint   | INTEGER | 1     |        | 16\n"
          "4  | count    | integer    | INTEGER | 4     |        | 17\n"
          "5  | counter  | autoinc    | AUTOINC | 4     |        | 21\n"
          "6  | small    | autoinc    | AUTOINC | 2     |        | 25\n"
          "7  | amount   | money      | MONEY   | 8     | 2      | 27\n"
          "8  | rate     | float      | DECIMAL | 4     | 4      | 35\n"
          "9  | on       | boolean    | BIT     | 1     | mask 1 | 39\n"
          "10 | off      | boolean    | BIT     | 1     | mask 2 | 39\n"
          "11 | method   | byte       | UNSIGNED| 1     |        | 40\n"
          "12 | when     | date       | DATE    | 4     |        | 41\n"
          "13 | at       | time       | TIME    | 4     |        | 45\n"
          "14 | note     | memo 2047  | NOTE    | 2048  |        | 49\n"
          "key 1 duplicates name:cs code:desc\n"
          "key 0 unique CODE\n";
    const TableDef def = tables::parseDefinitionText("SAMPLE.tdef", text);
    EXPECT_EQ(def.name, "SAMPLE");
    EXPECT_EQ(def.fileName, "SAMPLE.DAT");
    // Stops the test on a wrong count, since the loop below indexes expected, which has 14
    // entries.
    ASSERT_EQ(def.fields.size(), std::size_t(14));

    struct Expected {
        LogicalType type;
        std::uint16_t subtype;
        std::uint16_t size;
        std::uint16_t decimalsOrBit;
        BtrieveType stored;
    };
    // The size need not be the stored length: a smallint stored in 1 byte has size 2, a boolean in
    // 1 byte has size 4, and string 10 in 11 bytes has size 10. For autoinc the stored length
    // picks the type: 4 bytes give Integer, 2 give SmallInt.
    const Expected expected[] = {
        { LogicalType::String, 0, 10, 0, BtrieveType::ZString },
        { LogicalType::String, 0, 5, 0, BtrieveType::String },
        { LogicalType::SmallInt, 0, 2, 0, BtrieveType::Integer },
        { LogicalType::Integer, 0, 4, 0, BtrieveType::Integer },
        { LogicalType::Integer, 29, 4, 0, BtrieveType::AutoInc },
        { LogicalType::SmallInt, 29, 2, 0, BtrieveType::AutoInc },
        { LogicalType::Float, 21, 8, 2, BtrieveType::Money },
        { LogicalType::Float, 0, 4, 4, BtrieveType::Decimal },
        { LogicalType::Boolean, 0, 4, 1, BtrieveType::Bit },
        { LogicalType::Boolean, 0, 4, 2, BtrieveType::Bit },
        { LogicalType::UnsignedSmall, 0, 1, 0, BtrieveType::UnsignedBinary },
        { LogicalType::Date, 0, 4, 0, BtrieveType::Date },
        { LogicalType::Time, 0, 4, 0, BtrieveType::Time },
        { LogicalType::Memo, 22, 2047, 0, BtrieveType::Note },
    };
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        const FieldDef& f = def.fields[i];
        SCOPED_TRACE(f.name.toStdString());
        EXPECT_EQ(f.number, i + 1);
        EXPECT_EQ(f.logicalType, expected[i].type);
        EXPECT_EQ(f.subtype, expected[i].subtype);
        EXPECT_EQ(f.size, expected[i].size);
        EXPECT_EQ(f.decimalsOrBit, expected[i].decimalsOrBit);
        EXPECT_EQ(f.btrieveType, expected[i].stored);
    }
    EXPECT_EQ(def.fields[13].offset, 49);
    EXPECT_EQ(def.fields[13].length, 2048);

    ASSERT_EQ(def.keys.size(), std::size_t(2));
    // The text gives key 1 before key 0; the result is ordered by number.
    EXPECT_EQ(def.keys[0].number, 0);
    EXPECT_TRUE(def.keys[0].unique);
    ASSERT_EQ(def.keys[0].segments.size(), std::size_t(1));
    EXPECT_EQ(def.keys[0].segments[0].field, "code"); // spelt as the field is
    EXPECT_EQ(def.keys[1].number, 1);
    EXPECT_FALSE(def.keys[1].unique);
    ASSERT_EQ(def.keys[1].segments.size(), std::size_t(2));
    // Segments ignore case unless cs is given, so name:cs minds case while code:desc is descending
    // and still ignores it.
    EXPECT_FALSE(def.keys[1].segments[0].caseInsensitive);
    EXPECT_FALSE(def.keys[1].segments[0].descending);
    EXPECT_TRUE(def.keys[1].segments[1].caseInsensitive);
    EXPECT_TRUE(def.keys[1].segments[1].descending);
}

TEST(DefinitionText, RejectsMalformedFilesWithFileAndLine)
{
    const QByteArray field1 = "1 | code | string 10 | STRING | 10 | | 0\n";
    struct Case {
        const char* what;
        QByteArray text;
        const char* message;
    };
    // Some cases rest on their numbers: 65530 + 10 runs past byte 65535, mask 3 is 1 + 2 and so
    // two bits, and the long names have 32 and 21 characters against limits of 31 and 19. CODE
    // after code counts as the same field, so names are compared without regard to case. The
    // missing column is the empty one for decimals, whose bars must stay.
    const Case cases[] = {
        { "no header at all", field1, "defs/SAMPLE.tdef:1: missing header" },
        { "no file line", "definition SAMPLE\n" + field1, "defs/SAMPLE.tdef:2: missing header" },
        { "unknown logical type", header + "1 | code | text 10 | STRING | 10 | | 0\n",
            "defs/SAMPLE.tdef:3: unknown logical type \"text 10\"" },
        { "string without size", header + "1 | code | string | STRING | 10 | | 0\n",
            "defs/SAMPLE.tdef:3: logical type \"string\" needs one size" },
        { "unknown stored type", header + "1 | code | string 10 | VARCHAR | 10 | | 0\n",
            "defs/SAMPLE.tdef:3: unknown stored type \"VARCHAR\"" },
        { "numbers out of order", header + field1 + "3 | name | string 5 | STRING | 5 | | 10\n",
            "defs/SAMPLE.tdef:4: field number 3 out of order, expected 2" },
        { "first number not 1", header + "0 | code | string 10 | STRING | 10 | | 0\n",
            "defs/SAMPLE.tdef:3: field number \"0\" is not a number from 1 to 65535" },
        { "missing column", header + "1 | code | string 10 | STRING | 10 | 0\n",
            "defs/SAMPLE.tdef:3: field line has 6 columns, expected 7" },
        { "length not a number", header + "1 | code | string 10 | STRING | ten | | 0\n",
            "defs/SAMPLE.tdef:3: length \"ten\" is not a number" },
        { "field beyond 64K", header + "1 | code | string 10 | STRING | 10 | | 65530\n",
            "defs/SAMPLE.tdef:3: field code ends beyond byte 65535" },
        { "BIT without mask", header + "1 | on | boolean | BIT | 1 | | 0\n",
            "defs/SAMPLE.tdef:3: BIT field on needs \"mask N\"" },
        { "mask of two bits", header + "1 | on | boolean | BIT | 1 | mask 3 | 0\n",
            "defs/SAMPLE.tdef:3: mask 3 is not a single bit" },
        { "mask on a LOGICAL", header + "1 | on | boolean | LOGICAL | 1 | mask 1 | 0\n",
            "defs/SAMPLE.tdef:3: \"mask 1\" is only for BIT fields" },
        { "decimals on a string", header + "1 | code | string 10 | STRING | 10 | 2 | 0\n",
            "defs/SAMPLE.tdef:3: decimals \"2\" given for a field stored without decimals" },
        { "field twice", header + field1 + "2 | CODE | string 5 | STRING | 5 | | 10\n",
            "defs/SAMPLE.tdef:4: field name \"CODE\" used twice" },
        { "field name with blank", header + "1 | co de | string 10 | STRING | 10 | | 0\n",
            "defs/SAMPLE.tdef:3: field name \"co de\" must be letters" },
        { "field name over 31",
            header + "1 | abcdefghijabcdefghijabcdefghijab | string 10 | STRING | 10 | | 0\n",
            "is longer than 31 characters" },
        { "key on unknown field", header + "key 0 unique nosuch\n" + field1,
            "defs/SAMPLE.tdef:3: key 0 names unknown field \"nosuch\"" },
        { "key kind", header + field1 + "key 0 single code\n",
            "defs/SAMPLE.tdef:4: key 0: \"single\" must be unique or duplicates" },
        { "key option", header + field1 + "key 0 unique code:up\n",
            "defs/SAMPLE.tdef:4: key segment \"code:up\": unknown option \"up\"" },
        { "key twice", header + field1 + "key 0 unique code\nkey 0 duplicates code\n",
            "defs/SAMPLE.tdef:5: key 0 defined twice" },
        { "lower-case definition", "definition sample\nfile SAMPLE.DAT\n" + field1,
            "defs/SAMPLE.tdef:1: definition name \"sample\" must be upper-case" },
        { "definition over 19", "definition ABCDEFGHIJABCDEFGHIJX\nfile X.DAT\n" + field1,
            "is longer than 19 characters" },
        { "second definition line", header + "definition OTHER\n" + field1,
            "defs/SAMPLE.tdef:3: second \"definition\" line" },
        { "stray text", header + "filler\n" + field1, "defs/SAMPLE.tdef:3: unrecognised line \"filler\"" },
        { "no fields", header, "definition SAMPLE has no fields" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString error = errorOf(c.text);
        // Only a part of the error has to match, so a case may leave out the place or the end of
        // the wording, as those for names that are too long do. The whole error is printed when
        // the part is not found.
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
    }
}

TEST(DefinitionText, ReportsEveryFaultOfAFileAtOnce)
{
    const QString error = errorOf(header
        + "1 | code | string 10 | STRING | 10 | | 0\n"
          "2 | name | text 5 | STRING | 5 | | 10\n"
          "4 | more | string 5 | STRNG | 5 | | 15\n");
    // Together the three checks show that parsing goes on after a fault, both to the next line and
    // within the same one.
    EXPECT_TRUE(error.contains("defs/SAMPLE.tdef:4: unknown logical type")) << error.toStdString();
    EXPECT_TRUE(error.contains("defs/SAMPLE.tdef:5: field number 4 out of order")) << error.toStdString();
    EXPECT_TRUE(error.contains("defs/SAMPLE.tdef:5: unknown stored type")) << error.toStdString();
}
