// Owner names: a host file guarded by one is read by anyone and written only
// through a table name carrying it.

#include <gtest/gtest.h>

#include "platform/db/DatabaseFolder.h"
#include "platform/db/Table.h"
#include "tests/platform/db/DbTestTables.h"
#include "tests/support/TestSupport.h"

using namespace dbtest;

namespace {

// Each test starts from a fresh company folder holding one ledger file guarded by the owner name
// x1y2, so a test may change the owner or the records without affecting the others.
class OwnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installDefinitions();
        // A host ledger: the file lives below the company folder.
        company = testsupport::freshDir(QStringLiteral("company"));
        ledger = company + QStringLiteral("/PVData/master_JCM");
        DatabaseFolder::CreateFile(ledger, lines(), QStringLiteral("JOBS"), QStringLiteral("JCM_r1.MKD"));
        DatabaseFolder::SetOwnerName(ledger, QStringLiteral("JCM_r1.MKD"), QStringLiteral("x1y2"));
        database.SetDirectory(company);
    }

    // The argument is appended as it stands, so it must bring its own ";Owner:" prefix; a null
    // string gives a name with no owner part. Case and slashes differ from the path built in
    // SetUp, so every open also relies on names matching regardless of both.
    QString tableName(const QString& owner) const
    {
        return company + QStringLiteral("\\pvdata\\Master_JCM\\JCM_R1.MKD;RES:LINES") + owner;
    }

    QString company;
    QString ledger;
    TtbDatabase database;
};

TEST_F(OwnerTest, WritingNeedsTheOwnerName)
{
    TtbTable writer(&database);
    writer.SetTableName(tableName(QStringLiteral(";Owner:x1y2")));
    writer.Open();
    EXPECT_TRUE(writer.CanModify());
    writer.Append();
    writer.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("J1"));
    writer.Post();

    // The writer is still open here, so the posted record must be visible to a second table on the
    // same database.
    TtbTable reader(&database);
    reader.SetTableName(tableName(QString()));
    reader.Open();
    EXPECT_EQ(reader.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("J1"));
    EXPECT_FALSE(reader.CanModify());
    // The unary plus turns each captureless lambda into a plain function pointer; without it the
    // four have distinct types and the list has no common element type to deduce.
    for (auto write : { +[](TtbTable& t) { t.Edit(); }, +[](TtbTable& t) { t.Append(); },
             +[](TtbTable& t) { t.Delete(); }, +[](TtbTable& t) { t.EmptyTable(); } }) {
        try {
            write(reader);
            FAIL() << "wrote without the owner name";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.status(), BtrieveStatus::AccessDenied);
            EXPECT_TRUE(e.message().contains(QLatin1String("owner name"))) << e.what();
        }
    }
    // One record left shows that the refused append, delete and emptying changed nothing.
    EXPECT_EQ(reader.RecordCount(), 1);
}

TEST_F(OwnerTest, AWrongOwnerNameFailsTheOpen)
{
    TtbTable table(&database);
    // Differs from x1y2 only in case: owner names are case-sensitive, unlike the path.
    table.SetTableName(tableName(QStringLiteral(";Owner:X1Y2")));
    try {
        table.Open();
        FAIL() << "opened with a wrong owner name";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.status(), BtrieveStatus::OwnerNameError);
    }
    EXPECT_FALSE(table.Active());
}

TEST_F(OwnerTest, ClearingTheOwnerNameFreesWriting)
{
    // A null owner name removes the guard. The file is addressed as JOBS here and as JCM_r1.MKD in
    // SetUp; both reach the same file.
    DatabaseFolder::SetOwnerName(ledger, QStringLiteral("JOBS"), QString());
    TtbTable table(&database);
    table.SetTableName(tableName(QString()));
    table.Open();
    EXPECT_TRUE(table.CanModify());
    EXPECT_THROW(
        DatabaseFolder::SetOwnerName(ledger, QStringLiteral("NOFILE"), QStringLiteral("x")), EDatabaseError);
}

}
