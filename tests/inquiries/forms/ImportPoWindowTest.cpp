#include "inquiries/forms/UImportPo.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "inquiries/CsvOrderImport.h"
#include "tests/inquiries/ImportedOrderRows.h"
#include "platform/db/FaultInjection.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

class ImportPoWindow : public ::testing::Test {
protected:
    // Writes the import file and runs "&Import" on it in dialog (shown).
    void importThrough(TImportPo& dialog, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        dialog.show();
        QTest::keyClicks(dialog.FileEdit, path);
        QTest::mouseClick(dialog.ImportBtn, Qt::LeftButton);
    }
    // The bytes of a file of the folder; empty when it is missing.
    QByteArray bytesOf(const QString& name) const
    {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ScriptedDialogService script;
    OrderEntryCompany company;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("JCCommit.TXT"));
};

TEST_F(ImportPoWindow, RejectsAreKeptAndTheFileGoesOnceTheOrdersAreIn)
{
    script.answer(DialogButton::Yes, QStringLiteral("There are 1 valid Purchase Orders, 1 rejects."));
    {
        TImportPo dialog(*QZDM);
        EXPECT_TRUE(PostingFlagSet(*GFDM, PostingFlag::ImportOrders));
        importThrough(dialog,
            "C,W1,0,Good,ACME,\r\nCI,W1,,Line,,,x,,,,,,,2,5,EA,0\r\n"
            "C,W2,0,Bad,ACME,\r\nCI,W2,,Line,,,x,99-9999,,01-50-100,,,,1,1,EA,0\r\n");
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(dialog.FileEdit->text().isEmpty());
        ASSERT_EQ(dialog.WrittenOrders().size(), 1);
        EXPECT_TRUE(dialog.PrintBtn->isEnabled());
        // Under the run's heading, after any earlier run's rejects.
        const QByteArray rejects = bytesOf(QStringLiteral("Rejects.txt"));
        EXPECT_TRUE(rejects.startsWith("Rejects of JCCommit.TXT, imported ")) << rejects.toStdString();
        EXPECT_TRUE(rejects.endsWith("\r\nC,W2,0,Bad,ACME,\r\nCI,W2,,Line,,,x,99-9999,,01-50-100,,,,1,1,EA,0"
                                     ", - Job     999999 not valid, - Category required\r\n"))
            << rejects.toStdString();
        EXPECT_TRUE(script.messages().contains(QStringLiteral("Finished importing records")));
    }
    EXPECT_FALSE(PostingFlagSet(*GFDM, PostingFlag::ImportOrders));
    EXPECT_EQ(script.failures(), QStringList());
}

// A write that fails: no order is written, the file stays for another try,
// the rejects are kept.
TEST_F(ImportPoWindow, AFailedWriteKeepsTheFileAndTheRejects)
{
    const QByteArray content = "C,W1,0,Good,ACME,\r\nCI,W1,,Line,,,x,,,,,,,2,5,EA,0\r\n"
                               "C,W3,0,Also,ACME,\r\nCI,W3,,Line,,,x,,,,,,,1,1,EA,0\r\n"
                               "C,W2,0,Bad,ACME,\r\nCI,W2,,Line,,,x,99-9999,,01-50-100,,,,1,1,EA,0\r\n";
    script.answer(DialogButton::Yes, QStringLiteral("There are 2 valid Purchase Orders, 1 rejects."));
    TImportPo dialog(*QZDM);
    FaultInjection::FailAtWrite(2);
    importThrough(dialog, content);
    FaultInjection::Clear();
    EXPECT_TRUE(dialog.WrittenOrders().isEmpty());
    EXPECT_FALSE(dialog.PrintBtn->isEnabled());
    EXPECT_EQ(bytesOf(QStringLiteral("JCCommit.TXT")), content);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("Rejects.txt"))));
    ASSERT_FALSE(script.messages().isEmpty());
    EXPECT_TRUE(script.messages().last().startsWith(QStringLiteral("There was an error occurred while adding orders.")))
        << script.messages().last().toStdString();
}

// A run that writes no order never deletes its file: a file whose lines end
// in CR alone reads as orders, and one of rejects only stays beside its
// Rejects.txt.
TEST_F(ImportPoWindow, ARunThatWritesNothingKeepsTheFile)
{
    const QByteArray content = "C,W2,0,Bad,ACME,\rCI,W2,,Line,,,x,99-9999,,01-50-100,,,,1,1,EA,0\r"
                               "C,W4,0,Cut,ACME,\rCI,W4,,Line,,,x\r";
    script.answer(DialogButton::Yes, QStringLiteral("There are 0 valid Purchase Orders, 2 rejects."));
    TImportPo dialog(*QZDM);
    importThrough(dialog, content);
    EXPECT_TRUE(dialog.WrittenOrders().isEmpty());
    EXPECT_EQ(bytesOf(QStringLiteral("JCCommit.TXT")), content);
    EXPECT_TRUE(bytesOf(QStringLiteral("Rejects.txt")).endsWith("CI,W4,,Line,,,x, - Invalid number of fields\r\n"));
    EXPECT_EQ(script.failures(), QStringList());
}

// A run ended between its commit and the file's removal left the file: the
// next import of it writes nothing, removes it and says why.
TEST_F(ImportPoWindow, AFileWhoseOrdersWentInBeforeIsOnlyRemoved)
{
    const QByteArray content = "C,W1,0,Good,ACME,\r\nCI,W1,,Line,,,x,,,,,,,2,5,EA,0\r\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    {
        // What the killed run did: checked, and wrote the orders.
        CsvOrderImport earlier(*QZDM);
        earlier.Check(path);
        ASSERT_EQ(earlier.Write().size(), 1);
    }
    const int orders = importtest::RowCount("poheader");
    TImportPo dialog(*QZDM);
    dialog.show();
    QTest::keyClicks(dialog.FileEdit, path);
    QTest::mouseClick(dialog.ImportBtn, Qt::LeftButton);
    EXPECT_EQ(importtest::RowCount("poheader"), orders);
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_FALSE(script.messages().isEmpty());
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("The orders of %1 were imported before; nothing was imported again. The file is removed now.")
            .arg(QDir::toNativeSeparators(path)));
    EXPECT_EQ(script.failures(), QStringList());
}

// Another workstation importing orders: the dialog refuses to open.
TEST_F(ImportPoWindow, RefusedWhileAnotherWorkstationImportsOrders)
{
    ASSERT_TRUE(ClaimPostingFlag(*GFDM, PostingFlag::ImportOrders));
    EXPECT_EQ(testsupport::refusalOf([] { TImportPo dialog(*QZDM); }),
        PostingFlagRefusal(PostingFlag::ImportOrders).toStdString());
    EXPECT_TRUE(PostingFlagSet(*GFDM, PostingFlag::ImportOrders));
    ReleasePostingFlag(*GFDM, PostingFlag::ImportOrders);
}

}
