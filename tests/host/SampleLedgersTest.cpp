/*
 * Checks the sample data against the table layouts it fills, without writing any of it. One test
 * installs the table definitions, looks up the layout of each sample ledger by name and hands
 * layout and records to a shared checker. Dictionary files bring their own layout and go through
 * the same checker, which looks at value type, size and key uniqueness. The other test pins the
 * blank-padded form of job, cost code, account and equipment keys.
 */
#include "host/sample/SampleLedgers.h"

#include <QDate>
#include <QTime>

#include <set>

#include <gtest/gtest.h>

#include "host/sample/SampleDictionaryFiles.h"
#include "tables/TableDefinitions.h"
#include "tables/TableMap.h"

namespace {

// Every value names a field of its layout and fits it, and unique keys are not
// repeated: the sample can be written as it stands.
void expectRecordsFit(const TableDef& def, const std::vector<SampleRecord>& records)
{
    // Collects the keys of one layout across all its records. The key number leads each entry, so
    // equal values under two different keys do not clash.
    std::set<QString> uniqueKeys;
    for (const SampleRecord& record : records) {
        for (const auto& [name, value] : record.fields) {
            const std::string where = def.name.toStdString() + "." + name.toStdString();
            const FieldDef* field = def.findField(name);
            // A fatal assertion returns from this helper only: the rest of this layout's records
            // go unchecked, while the calling test moves on to its next file.
            ASSERT_NE(field, nullptr) << where;
            switch (field->logicalType) {
            case LogicalType::String:
                EXPECT_EQ(value.typeId(), QMetaType::QString) << where;
                EXPECT_LE(value.toString().size(), field->size)
                    << where << " " << value.toString().toStdString();
                break;
            case LogicalType::Date:
                EXPECT_EQ(value.typeId(), QMetaType::QDate) << where;
                break;
            case LogicalType::Time:
                EXPECT_EQ(value.typeId(), QMetaType::QTime) << where;
                break;
            case LogicalType::Float:
                EXPECT_EQ(value.typeId(), QMetaType::Double) << where;
                break;
            case LogicalType::Boolean:
                EXPECT_EQ(value.typeId(), QMetaType::Bool) << where;
                break;
            case LogicalType::SmallInt:
            case LogicalType::Integer:
                EXPECT_EQ(value.typeId(), QMetaType::Int) << where;
                // An integer of length 1 has to fit an unsigned byte: 255 passes, 256 and -1 fail.
                // Other lengths get no range check.
                EXPECT_TRUE(field->length != 1 || (value.toInt() >= 0 && value.toInt() < 256)) << where;
                break;
            default:
                ADD_FAILURE() << where << " has a type the sample does not fill";
            }
        }
        for (const KeyDef& key : def.keys) {
            if (!key.unique)
                continue;
            QStringList parts { QString::number(key.number) };
            for (const KeySegment& segment : key.segments) {
                // Stays empty when the record does not set the field, so two records that both
                // leave out a single-segment unique key count as a repeat.
                QString part;
                for (const auto& [name, value] : record.fields)
                    if (name.compare(segment.field, Qt::CaseInsensitive) == 0)
                        part = value.toString();
                // Under key 1, a case-insensitive "ab" followed by 5 ends up as 1|AB|5.
                parts << (segment.caseInsensitive ? part.toUpper() : part);
            }
            EXPECT_TRUE(uniqueKeys.insert(parts.join(u'|')).second)
                << def.name.toStdString() << " repeats key " << parts.join(u'|').toStdString();
        }
    }
}

TEST(SampleLedgersTest, EveryValueFitsItsLayout)
{
    InstallTableDefinitions();
    for (const SampleFile& file : SampleLedgers::files()) {
        const TableDef* def = tables::findDefinition(file.definition);
        ASSERT_NE(def, nullptr) << file.definition.toStdString();
        EXPECT_EQ(tables::storeOf(file.definition), tables::Store::HostLedger)
            << file.definition.toStdString();
        expectRecordsFit(*def, file.records);
    }
    for (const SampleDictionaryFile& file : SampleDictionaryFiles::files())
        expectRecordsFit(file.layout, file.records);
}

TEST(SampleLedgersTest, KeysInTheHostsStoredForm)
{
    // Dashes go and blanks fill the left: the job's six characters become ten, the cost code's
    // seven become twelve, the account's eleven become twenty-five.
    EXPECT_EQ(SampleLedgers::job(QStringLiteral("24-1001")), QStringLiteral("    241001"));
    EXPECT_EQ(SampleLedgers::costCode(QStringLiteral("03-30-100")), QStringLiteral("     0330100"));
    EXPECT_EQ(SampleLedgers::glAccount(QStringLiteral("01-10-14000.00")),
        QString(14, u' ') + QStringLiteral("01101400000"));
    EXPECT_EQ(SampleLedgers::equipment(QStringLiteral("trk-001")), QStringLiteral("    TRK001"));
}

}
