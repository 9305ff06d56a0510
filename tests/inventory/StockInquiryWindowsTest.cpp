#include <QLabel>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "inventory/forms/UICArchive.h"
#include "inventory/forms/UICInqIssuesbyJob.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/DBTreeView.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"

using receipttests::appendRow;

namespace {

class StockInquiryWindowsTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    ScriptedDialogService script;
    OrderEntryCompany company;
    const QString job = FormatJob(QStringLiteral("24-1002"));
};

TEST_F(StockInquiryWindowsTest, IssuesByJobListTheJobsTransactionsAndSearchTheRightJustifiedCodes)
{
    appendRow("itmmastr", { { "itemcode", QStringLiteral("CEMENT-T") }, { "itemdescription", QStringLiteral("Cement") } });
    for (const auto& [item, type] : { std::pair { "CEMENT-T", 2 }, std::pair { "GONE-ITEM", 2 }, std::pair { "CEMENT-T", 13 } })
        appendRow("ictrans",
            { { "itemcode", QLatin1String(item) }, { "job", job }, { "transactiontype", type },
                { "kqupdate", QStringLiteral("F") }, { "quantity", -2.0 }, { "cost", -20.0 } });
    TICIssuesbyJob jobs;
    TICIssuesbyJob other;
    ASSERT_TRUE(jobs.Data().LocateMaster(QStringLiteral("JOB"), job));
    EXPECT_EQ(other.Data().Master.FieldByName(QStringLiteral("JOB")).AsString(), job)
        << "both windows read the one host job list";
    TtbTable& rows = jobs.Data().ICTrans;
    ASSERT_EQ(rows.RecordCount(), 3);
    QStringList seen;
    for (rows.First(); !rows.Eof(); rows.Next())
        seen << rows.FieldByName(QStringLiteral("itemcode")).AsString().trimmed() + u'|'
                + rows.FieldByName(QStringLiteral("TType")).AsString() + u'|'
                + rows.FieldByName(QStringLiteral("ItemDesc")).AsString();
    seen.sort();
    EXPECT_EQ(seen,
        QStringList({ QStringLiteral("CEMENT-T|Job Issue|Cement"), QStringLiteral("CEMENT-T||Cement"),
            QStringLiteral("GONE-ITEM|Job Issue|") }));

    // A job code of seven significant characters: typing lines the text up
    // with the right-justified keys, three blanks first.
    const int kept = CodeMasks.JobCodeLength;
    CodeMasks.JobCodeLength = 7;
    jobs.Tree->setFocus();
    QTest::keyClicks(jobs.Tree, QStringLiteral("-."));
    EXPECT_TRUE(jobs.Data().SearchText().isEmpty()) << "only letters and digits search";
    QTest::keyClicks(jobs.Tree, QStringLiteral("12"));
    EXPECT_EQ(jobs.Data().SoughtText(), QStringLiteral("   12"));
    QTest::keyClick(jobs.Tree, Qt::Key_Backspace);
    EXPECT_TRUE(jobs.Data().SearchText().isEmpty());
    CodeMasks.JobCodeLength = kept;
}

TEST_F(StockInquiryWindowsTest, TheArchiveTakesTheChosenJobsAndMovesTheirIssues)
{
    appendRow("ictrans",
        { { "itemcode", QStringLiteral("CEMENT-T") }, { "job", job }, { "transactiontype", 2 },
            { "kqupdate", QStringLiteral("T") }, { "date", QDate::currentDate() } });
    std::unique_ptr<TICArchive> archive(TICArchive::Create(QZDM->KQDATA, nullptr));
    archive->RunJournal(1);
    EXPECT_EQ(script.messages().value(0), QStringLiteral("Nothing Selected!"));

    const auto choose = [&](bool ok) {
        archive->ShowJobsDialog = [&, ok](TJobsDlg& dialog) {
            const QList<QTableWidgetItem*> found = dialog.Grid->findItems(job, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            dialog.Grid->selectRow(found[0]->row());
            if (ok)
                dialog.BitBtn1Click();
            else
                dialog.reject();
        };
        archive->RangesClick();
    };
    choose(false);
    EXPECT_EQ(archive->RangesLbl->text(), QStringLiteral("No Jobs Selected"));
    choose(true);
    EXPECT_EQ(archive->RangesLbl->text(), QStringLiteral("***Jobs Selected***"));
    EXPECT_EQ(archive->ChosenJobs(), QStringList { job });

    archive->ClosedJobs->setChecked(false);
    script.answer(DialogButton::Ok, QStringLiteral("This process will transfer transactions to history."));
    archive->StarttfrClick();
    EXPECT_EQ(script.messages().last(), QStringLiteral("1 records were moved to history"));
    TtbTable history(&QZDM->KQDATA);
    history.SetTableName(QStringLiteral("ictranhist"));
    history.Open();
    EXPECT_EQ(history.RecordCount(), 1);
}

}
