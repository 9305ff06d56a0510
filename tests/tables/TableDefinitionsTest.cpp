/*
 * Checks the compiled table definitions as data, without opening a table. One test swaps the
 * lookup that the record manager uses and puts it back through InstallTableDefinitions; the others
 * ask `tables` directly. The expected sizes, offsets and bit numbers are those of the stored
 * records, so a changed number here means that existing files would be read differently.
 */
#include "tables/TableDefinitions.h"

#include <gtest/gtest.h>

#include "platform/db/TableDefRegistry.h"

namespace {

// Records a failure for a missing definition or field and then returns an empty FieldDef, so the
// caller's checks go on without a null pointer. `none` is static because the reference outlives
// the call.
const FieldDef& field(const char* definition, const char* name)
{
    const TableDef* def = tables::findDefinition(QLatin1String(definition));
    EXPECT_NE(def, nullptr) << definition;
    static const FieldDef none;
    if (!def)
        return none;
    const FieldDef* f = def->findField(QLatin1String(name));
    EXPECT_NE(f, nullptr) << definition << "." << name;
    return f ? *f : none;
}

}

TEST(TableDefinitions, InstallsTheLookupOfTheRecordManager)
{
    // An empty lookup first shows that the definitions found afterwards come from
    // InstallTableDefinitions and not from an earlier test in the same process.
    TableDefRegistry::install({});
    EXPECT_EQ(TableDefRegistry::find("POCTRL"), nullptr);
    InstallTableDefinitions();
    const TableDef* poctrl = TableDefRegistry::find("poCtrl");
    ASSERT_NE(poctrl, nullptr);
    EXPECT_EQ(poctrl->name, "POCTRL");
    EXPECT_EQ(poctrl->fileName, "POCTRL.DAT");
    // The same object, not an equal copy: both ways in lead to one definition.
    EXPECT_EQ(poctrl, tables::findDefinition("POCTRL"));
    EXPECT_EQ(TableDefRegistry::find("NOSUCH"), nullptr);
    EXPECT_EQ(TableDefRegistry::find("ICCLASSDISC"), nullptr) << "reached only through the dictionary";
}

TEST(TableDefinitions, ListsEveryNameOnceInOrder)
{
    const QStringList names = tables::definitionNames();
    EXPECT_EQ(names.size(), qsizetype(tables::compiledDefinitions().size()));
    // Sorting a copy and dropping its duplicates changes nothing only if the names were already in
    // order and unique.
    QStringList sorted = names;
    sorted.sort();
    sorted.removeDuplicates();
    EXPECT_EQ(names, sorted);
    EXPECT_TRUE(names.contains("USERLOCKS"));
}

// `size` is what the field reports and `length` the bytes it takes in the record. `decimalsOrBit`
// is the bit's number for a BIT field and the count of decimals for money.
TEST(TableDefinitions, KeepsTheLayoutDetailsTheFieldsDependOn)
{
    // Two booleans in one byte, each with its own bit.
    const FieldDef& approval = field("CONTROL", "useextapprval");
    const FieldDef& richText = field("CONTROL", "usertf");
    EXPECT_EQ(approval.offset, richText.offset);
    EXPECT_EQ(approval.btrieveType, BtrieveType::Bit);
    EXPECT_EQ(approval.decimalsOrBit, 1);
    EXPECT_EQ(richText.decimalsOrBit, 2);
    // A zero-terminated string of 10 characters takes 11 bytes.
    EXPECT_EQ(field("CONTROL", "databaseformat").size, 10);
    EXPECT_EQ(field("CONTROL", "databaseformat").length, 11);
    // A one-byte integer read as a small integer.
    const FieldDef& show = field("SYSDESC", "podetusr1show");
    EXPECT_EQ(show.logicalType, LogicalType::SmallInt);
    EXPECT_EQ(show.size, 2);
    EXPECT_EQ(show.length, 1);
    // A memo of 2047 characters in a tail of 2048 bytes.
    EXPECT_EQ(field("ARINVSTD", "stdtext").size, 2047);
    EXPECT_EQ(field("ARINVSTD", "stdtext").length, 2048);
    EXPECT_EQ(field("ARINVSTD", "stdtext").subtype, LogicalSubtype::Memo);
    // Field numbers need not follow the offsets.
    EXPECT_EQ(field("APCTL", "nextreclineno").number, 1);
    EXPECT_EQ(field("APCTL", "nextreclineno").offset, 8);
    EXPECT_EQ(field("APCTL", "nextinvlineno").number, 3);
    EXPECT_EQ(field("APCTL", "nextinvlineno").offset, 0);
    // Money with two decimals; a two-byte counter.
    EXPECT_EQ(field("USERS", "poapplmt").subtype, LogicalSubtype::Money);
    EXPECT_EQ(field("USERS", "poapplmt").decimalsOrBit, 2);
    EXPECT_EQ(field("RECDELCOND", "code").subtype, LogicalSubtype::AutoInc);
    EXPECT_EQ(field("RECDELCOND", "code").logicalType, LogicalType::SmallInt);
}

TEST(TableDefinitions, ADocumentClaimIsUniqueOnTypeAndId)
{
    const TableDef* locks = tables::findDefinition("USERLOCKS");
    ASSERT_NE(locks, nullptr);
    ASSERT_FALSE(locks->keys.empty());
    const KeyDef& key = locks->keys.front();
    EXPECT_EQ(key.number, 0);
    EXPECT_TRUE(key.unique);
    // Fatal, since both segments are indexed below. With docid compared without case, "p1" and
    // "P1" of one doctype are the same claim, while another doctype may use the same id.
    ASSERT_EQ(key.segments.size(), std::size_t(2));
    EXPECT_EQ(key.segments[0].field, "doctype");
    EXPECT_EQ(key.segments[1].field, "docid");
    EXPECT_TRUE(key.segments[1].caseInsensitive);
}
