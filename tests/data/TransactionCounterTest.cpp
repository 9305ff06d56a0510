// A counter drawn many times in one transaction: stepped in memory, stored
// once before the commit, and left as it was by a rollback.

#include "data/TransactionCounter.h"

#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "platform/db/Alias.h"
#include "platform/db/FaultInjection.h"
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

TEST_F(TransactionCounterTest, ACounterHoldingTheNextFreeNumberDrawsRunsAndStoresBeforeTheCommitWhenAsked)
{
    datafixture::AppendRecord(folder, QStringLiteral("apctl"), { { QStringLiteral("nextinvlineno"), 0 } });
    const auto nextFree = [this] {
        return datafixture::FirstValue(folder, QStringLiteral("apctl"), QStringLiteral("nextinvlineno")).toLongLong();
    };
    TransactionCounter& numbers = QZDM->InvoiceLineNumbers;
    TtbDatabase& database = QZDM->KQDATA;

    // Outside a transaction each draw is stored; 0 counts as 1.
    EXPECT_EQ(numbers.Next(), 1);
    EXPECT_EQ(nextFree(), 2);
    EXPECT_EQ(numbers.Next(3), 2);
    EXPECT_EQ(nextFree(), 5);

    database.StartTransaction();
    EXPECT_EQ(numbers.Next(), 5);
    EXPECT_EQ(numbers.Next(4), 6);
    EXPECT_EQ(numbers.Next(), 10);
    numbers.Store();
    database.Commit();
    EXPECT_EQ(nextFree(), 11);

    // A failed store leaves no record in edit for a later step to post.
    database.StartTransaction();
    EXPECT_EQ(numbers.Next(), 11);
    EXPECT_EQ(numbers.Next(), 12);
    FaultInjection::FailAtWrite(1);
    EXPECT_THROW(numbers.Store(), EDatabaseError);
    EXPECT_NE(QZDM->APCtl.State(), TDataSetState::dsEdit);
    database.Rollback();
    EXPECT_EQ(nextFree(), 11);
}

}
