// The order exchange windows driven offscreen on the sample company: the XML
// import and export and the change-order import, and their posting flag.
#include "inquiries/forms/UBuyout.h"
#include "inquiries/forms/UExportXml.h"
#include "inquiries/forms/UImportCOs.h"
#include "inquiries/forms/UImportPOPrintJnl.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "inquiries/CsvOrderImport.h"
#include "inquiries/XmlOrderFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/ScriptedDialogService.h"
#include "shell/UserRights.h"
#include "tests/inquiries/ImportedOrderRows.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ExchangeWindows : public ::testing::Test {
protected:
    // An order EX1 of one line, as the CSV import writes it.
    void SetUp() override
    {
        const QString path = folder.filePath(QStringLiteral("orders.txt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("C,EX1,0,Exchanged,ACME,\r\nCI,EX1,,Line,,,x,,,,,,,2,5,EA,0\r\n");
        file.close();
        CsvOrderImport import(*QZDM);
        import.FileNumbers = true;
        import.Check(path);
        import.Write();
        // The automatic commit holds the user's limit.
        company.setUser({ { QStringLiteral("poapplmt"), 100000.0 } });
    }

    ScriptedDialogService script;
    OrderEntryCompany company;
    QTemporaryDir folder;
};

TEST_F(ExchangeWindows, ExportedOrderLeavesTheListAndImportsBackCommitted)
{
    const QString path = folder.filePath(QStringLiteral("QZOrders.XML"));
    TExportXml exporter(QZDM->KQDATA);
    exporter.show();
    // Twice on the title: descending, so EX1 stands before the sample's 0000nn orders.
    exporter.POHeaderGridTitleButtonClick(0);
    exporter.POHeaderGridTitleButtonClick(0);
    ASSERT_GT(exporter.POHeaderGrid->rowCount(), 0);
    ASSERT_EQ(exporter.POHeaderGrid->item(0, 0)->text(), QStringLiteral("EX1"));
    const int rows = exporter.POHeaderGrid->rowCount();
    exporter.POHeaderGrid->selectRow(0);
    exporter.FileEdit->setText(path);
    QTest::mouseClick(exporter.ExportBtn, Qt::LeftButton);
    EXPECT_EQ(exporter.POHeaderGrid->rowCount(), rows - 1);
    EXPECT_TRUE(contentOf(path).contains("<Hponumber>EX1</Hponumber>"));

    script.answer(DialogButton::Yes, QStringLiteral("There are 1 valid Purchase Orders."));
    TBuyout importer(*QZDM);
    // Its questions and messages stand over it: it never stays on top of them.
    EXPECT_FALSE(importer.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    importer.show();
    QTest::keyClicks(importer.FileEdit, path);
    importer.AutoCommit->setChecked(true);
    QTest::mouseClick(importer.ImportBtn, Qt::LeftButton);
    ASSERT_EQ(importer.WrittenOrders().size(), 1);
    EXPECT_FALSE(contentOf(path).contains("<order>"));
    EXPECT_TRUE(script.messages().contains(QStringLiteral("Finished Importing Orders")));
    EXPECT_TRUE(script.messages().contains(QStringLiteral("Imported orders will now be removed from the import file ")));
    EXPECT_EQ(script.failures(), QStringList());
}

// A run's orders go in with their totals; a later run of the same dialog
// totals the earlier runs' orders again from their lines.
TEST_F(ExchangeWindows, ALaterImportTotalsTheEarlierOrdersAgain)
{
    const QString path = folder.filePath(QStringLiteral("QZOrders.XML"));
    script.answerEvery(QStringLiteral("valid Purchase Orders"), DialogButton::Yes);
    TBuyout importer(*QZDM);
    importer.show();
    importer.FileEdit->setText(path);
    ExportOrdersXml(QZDM->KQDATA, { QStringLiteral("EX1") }, path);
    QTest::mouseClick(importer.ImportBtn, Qt::LeftButton);
    ASSERT_EQ(importer.WrittenOrders().size(), 1);
    const QString first = importer.WrittenOrders().first();
    EXPECT_DOUBLE_EQ(importtest::HeaderValue(first, "porevisedamt").toDouble(), 10);
    {
        // Its line changed behind its header.
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("podetail"));
        lines.Open();
        ASSERT_TRUE(lines.Locate(QStringLiteral("ponumber"), first, {}));
        lines.Edit();
        fieldaccess::fieldOf(lines, "origextendedvalue").SetAsFloat(30);
        lines.Post();
    }
    ExportOrdersXml(QZDM->KQDATA, { QStringLiteral("EX1") }, path);
    QTest::mouseClick(importer.ImportBtn, Qt::LeftButton);
    ASSERT_EQ(importer.WrittenOrders().size(), 2);
    EXPECT_DOUBLE_EQ(importtest::HeaderValue(first, "poorigamount").toDouble(), 30);
    EXPECT_DOUBLE_EQ(importtest::HeaderValue(first, "porevisedamt").toDouble(), 30);
    EXPECT_DOUBLE_EQ(importtest::HeaderValue(importer.WrittenOrders().last(), "porevisedamt").toDouble(), 10);
    EXPECT_EQ(script.failures(), QStringList());
}

TEST_F(ExchangeWindows, ChangeOrderImportWritesItsLog)
{
    sheet::Workbook workbook;
    sheet::Worksheet& sheet = workbook.addSheet(QStringLiteral("Sheet1"));
    const QStringList columns { "OrderNum", "CO", "CommitItem Number", "OrderAmt" };
    for (int c = 0; c < columns.size(); ++c)
        sheet.setText(1, c + 1, columns[c]);
    sheet.setText(2, 1, QStringLiteral("EX1"));
    sheet.setText(2, 2, QStringLiteral("1"));
    sheet.setNumber(2, 3, 7);
    sheet.setNumber(2, 4, 12.5);
    const QString path = folder.filePath(QStringLiteral("changes.xls"));
    workbook.saveAs(path);

    TImportCOs dialog(*QZDM);
    dialog.show();
    QTest::keyClicks(dialog.FileEdit, path);
    QTest::mouseClick(dialog.StartBtn, Qt::LeftButton);
    EXPECT_EQ(contentOf(folder.filePath(QStringLiteral("ImportCOLog.txt"))), QByteArray("Line 1 ADDED.\r\n"));

    // "as Committed" takes the right to commit change orders, when the
    // window opens and again on Start.
    EXPECT_FALSE(dialog.AsCommitted->isEnabled());
    dialog.AsCommitted->setChecked(true);
    QTest::mouseClick(dialog.StartBtn, Qt::LeftButton);
    EXPECT_EQ(script.messages().last(), QStringLiteral("You do not have permission to commit change orders."));
    // With the right, a change order above the user's limit stays pending and is named.
    RecordCommandRight(QStringLiteral("po2"), true);
    company.setUser({ { QStringLiteral("povarapplmt"), 10.0 } });
    sheet.setNumber(2, 3, 8);
    workbook.saveAs(path);
    TImportCOs granted(*QZDM);
    granted.show();
    EXPECT_TRUE(granted.AsCommitted->isEnabled());
    QTest::keyClicks(granted.FileEdit, path);
    granted.AsCommitted->setChecked(true);
    QTest::mouseClick(granted.StartBtn, Qt::LeftButton);
    ForgetCommandRights();
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("These imported change orders exceed your approval limit and were not committed: EX1 change order 2"));
    EXPECT_EQ(script.failures(), QStringList());
}

// Start shows why a file is not imported: the opening message for a file that
// is no workbook, the cause for a workbook that cannot be read.
TEST_F(ExchangeWindows, ChangeOrderImportSaysWhyAFileIsNotRead)
{
    const struct {
        const char* name;
        QByteArray content;
        QString message;
    } cases[] = {
        { "notes.xls", "OrderNum,CO\r\n",
            QStringLiteral("Your source file could not be opened.  Please make sure it is an excel file and that "
                           "the first sheet is named \"Sheet1\"") },
        { "empty.xls", QByteArray(),
            QStringLiteral("The workbook \"%1\" cannot be read: it is empty.").arg(folder.filePath("empty.xls")) },
    };
    for (const auto& c : cases) {
        const QString path = folder.filePath(QLatin1String(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        TImportCOs dialog(*QZDM);
        dialog.show();
        QTest::keyClicks(dialog.FileEdit, path);
        QTest::mouseClick(dialog.StartBtn, Qt::LeftButton);
        EXPECT_EQ(script.messages().last(), c.message) << c.name;
    }
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("ImportCOLog.txt"))));
    EXPECT_EQ(script.failures(), QStringList());
}

// Another workstation importing orders: the XML import refuses to open and
// the change-order import to start, each with the order imports' message.
TEST_F(ExchangeWindows, OrderImportsRefuseWhileAnotherWorkstationImports)
{
    ASSERT_TRUE(ClaimPostingFlag(*GFDM, PostingFlag::ImportOrders));
    EXPECT_EQ(testsupport::refusalOf([] { TBuyout importer(*QZDM); }),
        PostingFlagRefusal(PostingFlag::ImportOrders).toStdString());
    TImportCOs dialog(*QZDM);
    dialog.show();
    QTest::keyClicks(dialog.FileEdit, folder.filePath(QStringLiteral("changes.xls")));
    sheet::Workbook workbook;
    sheet::Worksheet& sheet = workbook.addSheet(QStringLiteral("Sheet1"));
    sheet.setText(1, 1, QStringLiteral("OrderNum"));
    sheet.setText(2, 1, QStringLiteral("EX1"));
    workbook.saveAs(folder.filePath(QStringLiteral("changes.xls")));
    script.answerEvery(PostingFlagRefusal(PostingFlag::ImportOrders), DialogButton::Ok);
    QTest::mouseClick(dialog.StartBtn, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("ImportCOLog.txt"))));
    EXPECT_TRUE(script.messages().contains(PostingFlagRefusal(PostingFlag::ImportOrders)));
    ReleasePostingFlag(*GFDM, PostingFlag::ImportOrders);
    // Free again: the XML import opens and holds the flag while open.
    {
        TBuyout importer(*QZDM);
        EXPECT_TRUE(PostingFlagSet(*GFDM, PostingFlag::ImportOrders));
    }
    EXPECT_FALSE(PostingFlagSet(*GFDM, PostingFlag::ImportOrders));
}

// The audit list selects the written orders; a number read from a file is
// quoted, so it cannot widen the selection.
TEST(ImportAuditList, SelectionQuotesEachOrder)
{
    const struct {
        QStringList orders;
        QString selection;
    } cases[] = {
        { { "000001", "000002" }, R"({poheader.ponumber} in ["000001","000002"])" },
        { { R"(X"] or true or ["Y)" }, R"({poheader.ponumber} in ["X""] or true or [""Y"])" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TImportPOPrintJnl::SelectionOf(c.orders), c.selection);
}

}
