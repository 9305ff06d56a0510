// A counter drawn many times in one transaction: stepped in memory, stored
// once before the commit, and left as it was by a rollback.

#include "data/TransactionCounter.h"

#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "platform/db/Alias.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/DataFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class TransactionCounterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::freshDir(QStringLiteral("transactioncounter")) + QLatin1Char('/');
        datafixture::CreateEmptyDataFolder(folder);
        WriteAlias(QStringLiteral("QZData"), folder);
        DataFolder = folder;
        datafixture::AppendRecord(folder, QStringLiteral("control"), { { QStringLiteral("iccostseq"), 40 } });
        QZDM = std::make_unique<TQZDM>();
    }
    void TearDown() override { QZDM.reset(); }

    // What another workstation reads: the committed record.
    qint64 stored() const
    {
        return datafixture::FirstValue(folder, QStringLiteral("control"), QStringLiteral("iccostseq"))
            .toLongLong();
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    QString folder;
};

TEST_F(TransactionCounterTest, DrawsInATransactionAreStoredOnceAtTheCommitAndNotAfterARollback)
{
    TransactionCounter& numbers = QZDM->CostLayerNumbers;
    TtbDatabase& database = QZDM->KQDATA;

    database.StartTransaction();
    EXPECT_EQ(numbers.Next(), 41);
    EXPECT_EQ(numbers.Next(), 42);
    EXPECT_EQ(numbers.Next(), 43);
    EXPECT_EQ(stored(), 40);
    database.Commit();
    EXPECT_EQ(stored(), 43);

    database.StartTransaction();
    EXPECT_EQ(numbers.Next(), 44);
    EXPECT_EQ(numbers.Next(), 45);
    database.Rollback();
    EXPECT_EQ(stored(), 43);

    // The next transaction reads the record again rather than going on
    // from the numbers the rollback took back; outside one, each draw is stored.
    database.StartTransaction();
    EXPECT_EQ(numbers.Next(), 44);
    database.Commit();
    EXPECT_EQ(numbers.Next(), 45);
    EXPECT_EQ(stored(), 45);
}

TEST_F(TransactionCounterTest, AnotherWriteOfTheRecordInTheTransactionKeepsTheNumbersDrawn)
{
    TtbDatabase& database = QZDM->KQDATA;
    TtbTable& control = QZDM->Control;
    database.StartTransaction();
    QZDM->CostLayerNumbers.Next();
    QZDM->CostLayerNumbers.Next();
    // A step between the draws edits another field of the record.
    control.Edit();
    control.FieldByName(QStringLiteral("nextreceiptno")).SetAsInteger(7);
    control.Post();
    EXPECT_EQ(QZDM->CostLayerNumbers.Next(), 43);
    database.Commit();
    EXPECT_EQ(stored(), 43);
    EXPECT_EQ(datafixture::FirstValue(folder, QStringLiteral("control"), QStringLiteral("nextreceiptno")).toLongLong(),
        7);
}

}
