// The guide's walk through the item inquiry, issues by job and the archive
// of stock transactions on the sample company, offscreen: after the issue
// and transfer walk-throughs and a send of inventory costs, driven through
// the windows as a user takes them.

#include <QApplication>
#include <QCheckBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "inventory/forms/UICArchive.h"
#include "inventory/forms/UICInqIssuesbyJob.h"
#include "inventory/forms/UICInquiry.h"
#include "inventory/forms/UTfrsBtch.h"
#include "inventory/forms/UTransfers.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/ui/DBTreeView.h"
#include "platform/ui/Screenshot.h"
#include "reports/UCRPEDM.h"
#include "platform/report/window/ReportPreviewWindow.h"
#include "tests/hostexchange/CostSendWalk.h"
#include "tests/inventory/StockWalkThroughs.h"
#include "tests/receiving/ReceiptTestRows.h"

using receipttests::rowsWhere;

namespace {

class StockInquiryWalkThroughTest : public stockwalks::StockWindowsFixture {
protected:
    RecordingDesktopLauncher launcher;
};

QString text(TDataSet& rows, const char* field)
{
    return rows.FieldByName(QLatin1String(field)).DisplayText().trimmed();
}
QString number(TDataSet& rows, const char* field)
{
    return QString::number(rows.FieldByName(QLatin1String(field)).AsFloat(), 'f', 2);
}

TEST_F(StockInquiryWalkThroughTest, TheAnchorsRowsAreInquiredListedByJobAndArchived)
{
    const QString job = FormatJob(QStringLiteral("24-1002")).trimmed();
    // The guide's walks in their order: the transfers before the issues.
    stockwalks::ReceiveSampleAnchors();
    stockwalks::PostSampleTransfers(script, printers, [](TTfrsCtrl&, TTransferEntry& entry) {
        // Typed at the cost the FIFO posting takes, the opening layer's 1.85,
        // not MAIN's average (224.80 for 120 anchors, 1.8733).
        entry.Lines.First();
        EXPECT_EQ(QString::number(entry.Lines.FieldByName(QStringLiteral("unitcost")).AsFloat(), 'f', 4),
            QStringLiteral("1.8500"));
        EXPECT_EQ(QString::number(entry.Lines.FieldByName(QStringLiteral("extendedcost")).AsFloat(), 'f', 2),
            QStringLiteral("12.95"));
    });
    stockwalks::PostSampleIssues(script, reportFolder);
    costsendwalk::UseHostDateFormat(company.sample.companyFolder);
    QPointer<TPostIC> send = costsendwalk::OpenCostSend();
    ASSERT_FALSE(send.isNull());
    costsendwalk::PrintAndPost(send, script);
    EXPECT_TRUE(rowsWhere("ictrans", "kqupdate", QStringLiteral("F")).empty()) << "every row sent";

    // Inquiry > Items: typing "AN" goes to the anchors; each location lists
    // its rows by type name with their unit rates.
    {
        TICInquiry inquiry;
        inquiry.show();
        inventory::ItemInquiryData& data = inquiry.Data();
        inquiry.fcDBTreeView1->setFocus();
        QTest::keyClicks(inquiry.fcDBTreeView1, QStringLiteral("AN"));
        ASSERT_EQ(text(data.ICMaster, "itemcode"), QStringLiteral("ANCHOR-1/2"));
        QStringList rows;
        for (data.ICLocs.First(); !data.ICLocs.Eof(); data.ICLocs.Next())
            for (data.ICTrans.First(); !data.ICTrans.Eof(); data.ICTrans.Next())
                rows << text(data.ICLocs, "location") + u' ' + text(data.ICTrans, "TType") + u' '
                        + number(data.ICTrans, "quantity") + u' ' + number(data.ICTrans, "cost") + u' '
                        + number(data.ICTrans, "UnitRate") + u' ' + text(data.ICTrans, "job");
        EXPECT_EQ(rows,
            QStringList({
                QStringLiteral("MAIN Stock Receipt 60.00 113.80 1.90 "),
                QStringLiteral("MAIN Job Issue -70.00 -130.39 1.86 ") + job,
                QStringLiteral("MAIN Stock Transfer Out -7.00 -12.95 1.85 "),
                QStringLiteral("MAIN Stock Transfer Out -2.00 -3.70 1.85 "),
                QStringLiteral("SHOP Stock Transfer In 7.00 12.95 1.85 "),
                QStringLiteral("PROP Stock Transfer In 2.00 3.70 1.85 "),
            }));
        // The tree: the anchors open on their locations, MAIN on its rows; a
        // row chosen brings its tab forward.
        const QList<QTreeWidgetItem*> found
            = inquiry.fcDBTreeView1->findItems(QStringLiteral("ANCHOR-1/2 - "), Qt::MatchStartsWith);
        ASSERT_EQ(found.size(), 1);
        QTreeWidgetItem* anchors = found[0];
        anchors->setExpanded(true);
        const auto children = [](QTreeWidgetItem& node) {
            QStringList texts;
            for (int i = 0; i < node.childCount(); ++i)
                texts << node.child(i)->text(0).trimmed();
            return texts;
        };
        EXPECT_EQ(children(*anchors), QStringList({ "MAIN", "SHOP", "PROP" }));
        ASSERT_GT(anchors->childCount(), 0);
        QTreeWidgetItem* yard = anchors->child(0);
        yard->setExpanded(true);
        EXPECT_EQ(children(*yard),
            QStringList({ "Stock Receipt", "Job Issue", "Stock Transfer Out", "Stock Transfer Out" }));
        ASSERT_GT(yard->childCount(), 1);
        inquiry.fcDBTreeView1->setCurrentItem(yard->child(1));
        EXPECT_EQ(inquiry.CurrentTab(), TICInquiry::Transactions);
        CaptureForReview(inquiry, QStringLiteral("item-inquiry"));
    }

    // Inquiry > Issues by Job: "241002" finds the job and its issues.
    {
        TICIssuesbyJob jobs;
        jobs.show();
        jobs.Tree->setFocus();
        QTest::keyClicks(jobs.Tree, QStringLiteral("241002"));
        ASSERT_EQ(text(jobs.Data().Master, "JOB"), job);
        QStringList rows;
        TtbTable& trans = jobs.Data().ICTrans;
        for (trans.First(); !trans.Eof(); trans.Next())
            rows << text(trans, "itemcode") + u' ' + text(trans, "TType") + u' ' + number(trans, "quantity") + u' '
                    + text(trans, "ItemDesc");
        rows.sort();
        EXPECT_EQ(rows,
            QStringList({ QStringLiteral("ANCHOR-1/2 Job Issue -70.00 Wedge Anchor 1/2 x 4-1/4 in"),
                QStringLiteral("CEMENT-94 Job Issue -10.00 Portland Cement Type I/II, 94 lb bag") }));
    }

    // Tools > Move data > "Move IC Transactions to History": job 24-1002
    // chosen, "Transfer only closed Jobs" cleared; the journal previews its
    // issues, Start moves them.
    std::unique_ptr<TICArchive> archive(TICArchive::Create(QZDM->KQDATA, nullptr));
    archive->show();
    archive->ShowJobsDialog = [](TJobsDlg& dialog) {
        const QList<QTableWidgetItem*> found
            = dialog.Grid->findItems(QStringLiteral("24-1002"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        dialog.Grid->selectRow(found[0]->row());
        dialog.BitBtn1Click();
    };
    archive->RangesClick();
    EXPECT_EQ(archive->RangesLbl->text(), QStringLiteral("***Jobs Selected***"));
    archive->ClosedJobs->setChecked(false);
    archive->RunJournal(1);
    report::ReportPreviewWindow* preview = CRPEDM->PreviewWindow();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->findText(QStringLiteral("CEMENT-94")));
    EXPECT_TRUE(preview->findText(QStringLiteral("ANCHOR-1/2")));
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    script.answer(DialogButton::Ok, QStringLiteral("This process will transfer transactions to history."));
    archive->StarttfrClick();
    EXPECT_EQ(script.messages().last(), QStringLiteral("2 records were moved to history"));
    EXPECT_TRUE(rowsWhere("ictrans", "transactiontype", 2).empty());
    EXPECT_EQ(rowsWhere("ictrans", "transactiontype", 11).size(), 1u) << "the studs' equipment issue stays";
    EXPECT_EQ(rowsWhere("ictrans", "itemcode", QStringLiteral("ANCHOR-1/2")).size(), 5u)
        << "the anchors' receipt and four transfer rows stay";

    // Inquiry > Items again: the anchors' "History Transactions" tab holds
    // the issue.
    TICInquiry inquiry;
    inquiry.show();
    ASSERT_TRUE(inquiry.Data().LocateItem(QStringLiteral("itemcode"), QStringLiteral("ANCHOR-1/2")));
    inquiry.ShowTab(TICInquiry::History);
    TtbTable& history = inquiry.Data().ICHistTrans;
    ASSERT_EQ(history.RecordCount(), 1);
    history.First();
    EXPECT_EQ(QString(text(history, "TransType") + u' ' + number(history, "quantity") + u' '
                  + number(history, "cost") + u' ' + text(history, "job")),
        QStringLiteral("Job Issue -70.00 -130.39 ") + job);
}

}
