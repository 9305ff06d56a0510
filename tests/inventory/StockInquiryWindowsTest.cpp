/*
 * Drives the item inquiry, the issue lists by job and by equipment, and the stock history archive
 * over the fixture's company. Tests that need particular transactions append them to the tables
 * before they construct a window, then move its data by typed keys, tree nodes or a locate call
 * and read the calculated fields back. Several tests change global settings such as ExtrasInUse,
 * JCPresent or the job code length and put them back by hand, because these outlive the fixture.
 * Prompts and messages go through the scripted dialogs, whose failures are checked after each
 * test.
 */
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "inventory/forms/UICArchive.h"
#include "inventory/forms/UICInqIssuesbyJob.h"
#include "inventory/forms/UICInquiry.h"
#include "inventory/forms/UIssuesbyEquip.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/DBTreeView.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"

using receipttests::appendRow;

namespace {

// Members are built in the order declared, so the scripted dialogs exist before the company is
// built and outlive it, and job is formatted only once the company is there.
class StockInquiryWindowsTest : public ::testing::Test {
protected:
    // Runs after the body but before the members are destroyed, so anything the scripted dialogs
    // recorded as a failure fails the test even where the body never asked.
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    ScriptedDialogService script;
    OrderEntryCompany company;
    // Kept untrimmed, because the tests compare it with the raw text of the JOB field.
    const QString job = FormatJob(QStringLiteral("24-1002"));
};

TEST_F(StockInquiryWindowsTest, IssuesByJobListTheJobsTransactionsAndSearchTheRightJustifiedCodes)
{
    appendRow("itmmastr", { { "itemcode", QStringLiteral("CEMENT-T") }, { "itemdescription", QStringLiteral("Cement") } });
    // Only CEMENT-T has a master row. GONE-ITEM must still be listed, with an empty description,
    // and type 13 must be listed with an empty type name.
    for (const auto& [item, type] : { std::pair { "CEMENT-T", 2 }, std::pair { "GONE-ITEM", 2 }, std::pair { "CEMENT-T", 13 } })
        appendRow("ictrans",
            { { "itemcode", QLatin1String(item) }, { "job", job }, { "transactiontype", type },
                { "kqupdate", QStringLiteral("F") }, { "quantity", -2.0 }, { "cost", -20.0 } });
    // Both windows exist before the locate, so the second can show the job only if the position
    // itself is shared, not merely the rows.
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
    // Sorting frees the check from the order of reading. 'J' comes before '|', which is why the
    // named row of CEMENT-T stands ahead of its unnamed one.
    seen.sort();
    EXPECT_EQ(seen,
        QStringList({ QStringLiteral("CEMENT-T|Job Issue|Cement"), QStringLiteral("CEMENT-T||Cement"),
            QStringLiteral("GONE-ITEM|Job Issue|") }));

    // A job code of seven significant characters: typing lines the text up
    // with the right-justified keys, three blanks first.
    const int kept = CodeMasks.JobCodeLength;
    // The length is global, so it is put back below. No ASSERT stands in between, so a failed
    // EXPECT still reaches that line.
    CodeMasks.JobCodeLength = 7;
    jobs.Tree->setFocus();
    QTest::keyClicks(jobs.Tree, QStringLiteral("-."));
    EXPECT_TRUE(jobs.Data().SearchText().isEmpty()) << "only letters and digits search";
    QTest::keyClicks(jobs.Tree, QStringLiteral("12"));
    // The blanks go in front and nothing is added behind, so the sought text is the beginning of a
    // key and not a whole justified code.
    EXPECT_EQ(jobs.Data().SoughtText(), QStringLiteral("   12"));
    // One Backspace drops both typed characters, not just the last.
    QTest::keyClick(jobs.Tree, Qt::Key_Backspace);
    EXPECT_TRUE(jobs.Data().SearchText().isEmpty());
    CodeMasks.JobCodeLength = kept;
}

// Typed keys move the tree's highlight with the data: the grid and the tree
// show the same job.
TEST_F(StockInquiryWindowsTest, TypingAJobInIssuesByJobMovesTheTreesHighlightToIt)
{
    TICIssuesbyJob jobs;
    jobs.show();
    // At least two nodes are needed, as the first serves as a starting point away from the job
    // sought.
    ASSERT_GT(jobs.Tree->topLevelItemCount(), 1);
    jobs.Tree->setCurrentItem(jobs.Tree->topLevelItem(0));
    // Without this a search that moved nothing could pass, if the first node happened to be the
    // job.
    ASSERT_NE(jobs.Data().Master.FieldByName(QStringLiteral("JOB")).AsString(), job);
    jobs.Tree->setFocus();
    // The hyphen is left out, since only letters and digits search, while the node's text below
    // shows the code with it.
    QTest::keyClicks(jobs.Tree, QStringLiteral("241002"));
    EXPECT_EQ(jobs.Data().Master.FieldByName(QStringLiteral("JOB")).AsString(), job);
    ASSERT_NE(jobs.Tree->currentItem(), nullptr);
    // The blank after the code keeps a longer code with the same beginning from matching.
    EXPECT_TRUE(jobs.Tree->currentItem()->text(0).startsWith(QStringLiteral("24-1002 ")))
        << jobs.Tree->currentItem()->text(0).toStdString();
    // And the other way: a node chosen moves the data.
    jobs.Tree->setCurrentItem(jobs.Tree->topLevelItem(0));
    EXPECT_NE(jobs.Data().Master.FieldByName(QStringLiteral("JOB")).AsString(), job);
}

// Issues by Equipment reads the transactions by their unit (the job list's
// test above reads them by job): each unit lists its own, named by type, and
// typing a code goes to the unit whose code begins with it.
TEST_F(StockInquiryWindowsTest, IssuesByEquipmentListEachUnitsTransactions)
{
    const QString excavator = FormatEquipment(QStringLiteral("EXC-002"));
    const QString truck = FormatEquipment(QStringLiteral("TRK-001"));
    appendRow("itmmastr", { { "itemcode", QStringLiteral("GREASE-T") }, { "itemdescription", QStringLiteral("Grease") } });
    // Two rows for one unit and one for the other, so the counts of 2 and 1 tell which unit the
    // detail rows belong to.
    for (const QString& unit : { excavator, excavator, truck })
        appendRow("ictrans",
            { { "itemcode", QStringLiteral("GREASE-T") }, { "equipment", unit }, { "transactiontype", 11 },
                { "kqupdate", QStringLiteral("F") }, { "quantity", -1.0 }, { "cost", -4.5 } });
    TIssuesbyEquip units;
    ASSERT_TRUE(units.Data().LocateMaster(QStringLiteral("EQUIP"), excavator));
    TtbTable& rows = units.Data().ICTrans;
    ASSERT_EQ(rows.RecordCount(), 2);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        EXPECT_EQ(rows.FieldByName(QStringLiteral("TType")).AsString(), QStringLiteral("Equipment Issue"));
        EXPECT_EQ(rows.FieldByName(QStringLiteral("ItemDesc")).AsString(), QStringLiteral("Grease"));
    }
    units.Tree->setFocus();
    // Blanks are trimmed first so that the three keys typed are characters of the code. The rows
    // variable refers to the window's own detail table, so its count falls from 2 to 1 as the
    // master moves to the truck.
    QTest::keyClicks(units.Tree, truck.trimmed().left(3));
    EXPECT_EQ(units.Data().Master.FieldByName(QStringLiteral("EQUIP")).AsString(), truck);
    EXPECT_EQ(rows.RecordCount(), 1);
}

TEST_F(StockInquiryWindowsTest, TheArchiveTakesTheChosenJobsAndMovesTheirIssues)
{
    // This single row accounts for both counts of 1 below, in the closing message and in
    // ictranhist.
    appendRow("ictrans",
        { { "itemcode", QStringLiteral("CEMENT-94") }, { "job", job }, { "transactiontype", 2 },
            { "kqupdate", QStringLiteral("T") }, { "date", QDate::currentDate() } });
    std::unique_ptr<TICArchive> archive(TICArchive::Create(QZDM->KQDATA, nullptr));
    // Run before any job is chosen: the journal answers with a message in place of a preview.
    archive->RunJournal(1);
    EXPECT_EQ(script.messages().value(0), QStringLiteral("Nothing Selected!"));

    const auto choose = [&](bool ok) {
        archive->ShowJobsDialog = [&, ok](TJobsDlg& dialog) {
            const QList<QTableWidgetItem*> found = dialog.Grid->findItems(QStringLiteral("24-1002"), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            dialog.Grid->selectRow(found[0]->row());
            if (ok)
                dialog.BitBtn1Click();
            else
                dialog.reject();
        };
        archive->RangesClick();
    };
    // Cancel comes first, while no earlier choice exists that could account for the label.
    choose(false);
    EXPECT_EQ(archive->RangesLbl->text(), QStringLiteral("No Jobs Selected"));
    choose(true);
    EXPECT_EQ(archive->RangesLbl->text(), QStringLiteral("***Jobs Selected***"));
    EXPECT_EQ(archive->ChosenJobs(), QStringList { job });

    // The box limits the move to closed jobs; cleared, it lets the chosen job through whatever its
    // state.
    archive->ClosedJobs->setChecked(false);
    // The answer has to be queued before the click, because the prompt comes up inside
    // StarttfrClick.
    script.answer(DialogButton::Ok, QStringLiteral("This process will transfer transactions to history."));
    archive->StarttfrClick();
    EXPECT_EQ(script.messages().last(), QStringLiteral("1 records were moved to history"));
    TtbTable history(&QZDM->KQDATA);
    history.SetTableName(QStringLiteral("ictranhist"));
    history.Open();
    EXPECT_EQ(history.RecordCount(), 1);

    // Constructed after the move and located by item, so the history tab can show the row only if
    // it kept its item code on the way to ictranhist.
    TICInquiry inquiry;
    ASSERT_TRUE(inquiry.Data().LocateItem(QStringLiteral("itemcode"), QStringLiteral("CEMENT-94")));
    EXPECT_EQ(inquiry.Data().ICHistTrans.RecordCount(), 1) << "the history tab shows the moved issue";
}

TEST_F(StockInquiryWindowsTest, ItemInquiryWorksOutValuesAndNamesAsTheRowsAsk)
{
    // A value of 5.00 over a quantity of 0 has no average; the field must stay empty instead of
    // dividing by zero.
    appendRow("itmmastr",
        { { "itemcode", QStringLiteral("ZZINQ-EMPTY") }, { "quantityonhand", 0.0 }, { "valueonhand", 5.0 } });
    // Here the average is 10.00 / 4 = 2.50.
    appendRow("itmmastr",
        { { "itemcode", QStringLiteral("ZZINQ-HELD") }, { "quantityonhand", 4.0 }, { "valueonhand", 10.0 } });
    // The reverse case at a location: 4 on hand but a value of 0, where the average is left empty
    // and not shown as 0.
    appendRow("itemlocs",
        { { "itemcode", QStringLiteral("ZZINQ-HELD") }, { "location", QStringLiteral("MAIN") }, { "qtyonhand", 4.0 },
            { "valueonhand", 0.0 } });
    // The unit rate is cost over quantity: 7.00 / 2 = 3.5, a quantity of 0 gives 0, and -2.50 / -1
    // = 2.5 because the signs cancel. Types 1 and 5 share the name Stock Receipt.
    for (const auto& [type, quantity, cost] : { std::tuple { 1, 2.0, 7.0 }, std::tuple { 5, 0.0, 3.0 }, std::tuple { 13, -1.0, -2.5 } })
        appendRow("ictrans",
            { { "itemcode", QStringLiteral("ZZINQ-HELD") }, { "location", QStringLiteral("MAIN") },
                { "transactiontype", type }, { "quantity", quantity }, { "cost", cost } });
    // Type 13 is named among the current transactions but not among the archived ones, so both
    // tables get a row of it.
    appendRow("ictranhist", { { "itemcode", QStringLiteral("ZZINQ-HELD") }, { "transactiontype", 13 } });
    appendRow("ictranhist", { { "itemcode", QStringLiteral("ZZINQ-HELD") }, { "transactiontype", 5 } });
    const bool extras = ExtrasInUse;
    const bool maintenance = EMPresent;
    // The switches are off only while the window is constructed. The field checks further down run
    // after they are restored, so what they see was settled during construction.
    ExtrasInUse = false;
    EMPresent = false;
    TICInquiry inquiry;
    ExtrasInUse = extras;
    EMPresent = maintenance;
    inventory::ItemInquiryData& data = inquiry.Data();
    const auto text = [](TDataSet& rows, const char* field) { return rows.FieldByName(QLatin1String(field)).AsString(); };

    inquiry.fcDBTreeView1->setFocus();
    // Typed in lower case against codes in capitals, so the search must ignore case. ZZINQ-EMPTY
    // sorts before ZZINQ-HELD and is reached first.
    QTest::keyClicks(inquiry.fcDBTreeView1, QStringLiteral("zz"));
    EXPECT_EQ(text(data.ICMaster, "itemcode").trimmed(), QStringLiteral("ZZINQ-EMPTY")) << "the first item beginning with the letters";
    EXPECT_TRUE(text(data.ICMaster, "AverageCost").isEmpty()) << "quantity 0 leaves the average empty";
    QTest::keyClick(inquiry.fcDBTreeView1, Qt::Key_Backspace);
    EXPECT_TRUE(data.SearchText().isEmpty()) << "Backspace clears the whole text";

    ASSERT_TRUE(data.LocateItem(QStringLiteral("itemcode"), QStringLiteral("ZZINQ-HELD")));
    EXPECT_DOUBLE_EQ(data.ICMaster.FieldByName(QStringLiteral("AverageCost")).AsFloat(), 2.5);
    ASSERT_EQ(data.ICLocs.RecordCount(), 1);
    EXPECT_TRUE(text(data.ICLocs, "AvgCost").isEmpty()) << "no value on hand, no average, even with stock";
    QStringList transactions;
    for (data.ICTrans.First(); !data.ICTrans.Eof(); data.ICTrans.Next())
        transactions << text(data.ICTrans, "TType") + u'|' + QString::number(data.ICTrans.FieldByName(QStringLiteral("UnitRate")).AsFloat());
    EXPECT_EQ(transactions,
        QStringList({ QStringLiteral("Stock Receipt|3.5"), QStringLiteral("Stock Receipt|0"),
            QStringLiteral("SM Inventory Useage|2.5") }));
    QStringList history;
    for (data.ICHistTrans.First(); !data.ICHistTrans.Eof(); data.ICHistTrans.Next())
        history << text(data.ICHistTrans, "TransType");
    // Sorting puts the empty name first, whatever order the archived rows were read in.
    history.sort();
    EXPECT_EQ(history, QStringList({ QString(), QStringLiteral("Stock Receipt") })) << "archived type 13 has no name";

    const TField& extra = data.ICTrans.FieldByName(QStringLiteral("extra"));
    EXPECT_EQ(extra.Tag(), 0) << "extras off: not offered";
    EXPECT_FALSE(extra.Visible());
    EXPECT_EQ(data.ICTrans.FieldByName(QStringLiteral("emwoid")).Tag(), 0) << "no work orders: not offered";
    EXPECT_EQ(data.ICTrans.FieldByName(QStringLiteral("UnitRate")).DisplayLabel(), QStringLiteral("Unit Rate"));
    EXPECT_EQ(data.ICHistTrans.FieldByName(QStringLiteral("TransType")).DisplayLabel(), QStringLiteral("Transaction Type"));
    EXPECT_EQ(inquiry.TabSet1->count(), 7);
    inquiry.TreeChange(2);
    EXPECT_EQ(inquiry.CurrentTab(), TICInquiry::Transactions);
    inquiry.TreeChange(1);
    EXPECT_EQ(inquiry.CurrentTab(), TICInquiry::Locations);
    inquiry.TitleClick(QStringLiteral("itemdescription"));
    EXPECT_EQ(data.SortField(), QStringLiteral("itemdescription"));
    inquiry.TitleClick(QStringLiteral("barcode"));
    EXPECT_EQ(data.SortField(), QStringLiteral("itemdescription")) << "other titles do not sort";
}

// The code columns as the company and the host size them: item codes at the
// custom width (the order line's keeps its own), the transaction's accounts
// at the GL width; a saved layout showing Job without Extra shows Extra too
// while extras are in use.
TEST_F(StockInquiryWindowsTest, CodeColumnsTakeTheCompanysWidthsAndExtraFollowsJob)
{
    {
        TtbTable& captions = QZDM->sysdesc;
        // The block ends this scope before the first window is constructed, so the windows meet
        // the caption row already posted.
        const TableScope scope(captions);
        // The caption row is edited if there is one and added if not, so the table never ends up
        // with a second.
        captions.First();
        if (captions.IsEmpty())
            captions.Append();
        else
            captions.Edit();
        captions.FieldByName(QStringLiteral("itemcoden")).SetAsString(QStringLiteral("Part No"));
        captions.FieldByName(QStringLiteral("itemcodes")).SetAsInteger(14);
        captions.Post();
    }
    const bool extras = ExtrasInUse;
    const bool jobCost = JCPresent;
    // Both switches stay on across all the windows below, since each is constructed anew. Only
    // EXPECTs follow, so a failed check still reaches the restoring lines at the end.
    ExtrasInUse = true;
    JCPresent = true;
    // Joins caption and width into one text, such as "Part No 14". The return type is spelt out so
    // that a real QString comes back even where + on strings builds a deferred expression over the
    // temporaries.
    const auto itemCode = [](TDataSet& rows) -> QString {
        const TField& field = rows.FieldByName(QStringLiteral("itemcode"));
        return field.DisplayLabel() + u' ' + QString::number(field.DisplayWidth());
    };
    // Returns the columns in grid order, so the comparison also proves where Extra is inserted.
    const auto fields = [](const TDBGrid& grid) {
        QStringList names;
        for (const GridColumn& column : grid.Columns())
            names << column.fieldName;
        return names;
    };
    {
        TICInquiry inquiry;
        inventory::ItemInquiryData& data = inquiry.Data();
        for (TDataSet* rows : std::initializer_list<TDataSet*> { &data.ICMaster, &data.ICLocs, &data.ICTrans })
            EXPECT_EQ(itemCode(*rows), QStringLiteral("Part No 14"));
        EXPECT_TRUE(itemCode(data.podetail).startsWith(QStringLiteral("Part No ")));
        EXPECT_NE(itemCode(data.podetail), QStringLiteral("Part No 14")) << "the order line takes the caption only";
        for (const char* account : { "debitac", "creditac", "icdebitac", "iccreditac" })
            EXPECT_EQ(data.ICTrans.FieldByName(QLatin1String(account)).DisplayWidth(),
                CodeMasks.CodeDisplayWidth.glAccount)
                << account;
        // Saves a layout with Job but no Extra. The window is then destroyed, and a new one below
        // has to read the layout back.
        inquiry.TransGrid->SetSelected({ QStringLiteral("TType"), QStringLiteral("job"), QStringLiteral("cost") });
        inquiry.TransGrid->SaveLayout();
    }
    {
        TICIssuesbyJob jobs;
        EXPECT_EQ(itemCode(jobs.Data().ICTrans), QStringLiteral("Part No 14"));
        EXPECT_EQ(jobs.Data().ICTrans.FieldByName(QStringLiteral("iccreditac")).DisplayWidth(),
            CodeMasks.CodeDisplayWidth.glAccount);
        jobs.TransGrid->SetSelected({ QStringLiteral("itemcode"), QStringLiteral("job"), QStringLiteral("cost") });
        jobs.TransGrid->SaveLayout();
    }
    // The saved TType, job, cost comes back as TType, job, extra, cost: Extra goes directly after
    // Job, not at the end.
    TICInquiry inquiry;
    EXPECT_EQ(fields(*inquiry.TransGrid),
        QStringList({ QStringLiteral("TType"), QStringLiteral("job"), QStringLiteral("extra"), QStringLiteral("cost") }));
    TICIssuesbyJob jobs;
    EXPECT_EQ(fields(*jobs.TransGrid),
        QStringList({ QStringLiteral("itemcode"), QStringLiteral("job"), QStringLiteral("extra"), QStringLiteral("cost") }));
    ExtrasInUse = extras;
    JCPresent = jobCost;
}

}
