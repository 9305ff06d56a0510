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
#include "platform/db/FaultInjection.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(ImportPoWindow, RejectsAreKeptAndTheFileGoesOnceTheOrdersAreIn)
{
    ScriptedDialogService script;
    OrderEntryCompany company;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("JCCommit.TXT"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("C,W1,0,Good,ACME,\r\nCI,W1,,Line,,,x,,,,,,,2,5,EA,0\r\n"
                   "C,W2,0,Bad,ACME,\r\nCI,W2,,Line,,,x,99-9999,,01-50-100,,,,1,1,EA,0\r\n");
    }
    script.answer(DialogButton::Yes, QStringLiteral("There are 1 valid Purchase Orders, 1 rejects."));
    {
        TImportPo dialog(*QZDM);
        dialog.show();
        EXPECT_TRUE(PostingFlagSet(*GFDM, PostingFlag::ImportOrders));
        QTest::keyClicks(dialog.FileEdit, path);
        QTest::mouseClick(dialog.ImportBtn, Qt::LeftButton);
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(dialog.FileEdit->text().isEmpty());
        ASSERT_EQ(dialog.WrittenOrders().size(), 1);
        EXPECT_TRUE(dialog.PrintBtn->isEnabled());
        QFile rejects(folder.filePath(QStringLiteral("Rejects.txt")));
        ASSERT_TRUE(rejects.open(QIODevice::ReadOnly));
        const QByteArray rejected = rejects.readAll();
        EXPECT_EQ(rejected,
            QByteArray("C,W2,0,Bad,ACME,\r\nCI,W2,,Line,,,x,99-9999,,01-50-100,,,,1,1,EA,0"
                       ", - Job     999999 not valid, - Category required\r\n"));
        EXPECT_TRUE(script.messages().contains(QStringLiteral("Finished importing records")));
    }
    EXPECT_FALSE(PostingFlagSet(*GFDM, PostingFlag::ImportOrders));
    EXPECT_EQ(script.failures(), QStringList());
}

// A write that fails: no order is written, the file stays for another try,
// the rejects are kept.
TEST(ImportPoWindow, AFailedWriteKeepsTheFileAndTheRejects)
{
    ScriptedDialogService script;
    OrderEntryCompany company;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("JCCommit.TXT"));
    const QByteArray content = "C,W1,0,Good,ACME,\r\nCI,W1,,Line,,,x,,,,,,,2,5,EA,0\r\n"
                               "C,W3,0,Also,ACME,\r\nCI,W3,,Line,,,x,,,,,,,1,1,EA,0\r\n"
                               "C,W2,0,Bad,ACME,\r\nCI,W2,,Line,,,x,99-9999,,01-50-100,,,,1,1,EA,0\r\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    script.answer(DialogButton::Yes, QStringLiteral("There are 2 valid Purchase Orders, 1 rejects."));
    TImportPo dialog(*QZDM);
    dialog.show();
    QTest::keyClicks(dialog.FileEdit, path);
    FaultInjection::FailAtWrite(2);
    QTest::mouseClick(dialog.ImportBtn, Qt::LeftButton);
    FaultInjection::Clear();
    EXPECT_TRUE(dialog.WrittenOrders().isEmpty());
    EXPECT_FALSE(dialog.PrintBtn->isEnabled());
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), content);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("Rejects.txt"))));
    ASSERT_FALSE(script.messages().isEmpty());
    EXPECT_TRUE(script.messages().last().startsWith(QStringLiteral("There was an error occurred while adding orders.")))
        << script.messages().last().toStdString();
}

// A run that writes no order never deletes its file: a file whose lines end
// in CR alone reads as orders, and one of rejects only stays beside its
// Rejects.txt.
TEST(ImportPoWindow, ARunThatWritesNothingKeepsTheFile)
{
    ScriptedDialogService script;
    OrderEntryCompany company;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("JCCommit.TXT"));
    const QByteArray content = "C,W2,0,Bad,ACME,\rCI,W2,,Line,,,x,99-9999,,01-50-100,,,,1,1,EA,0\r"
                               "C,W4,0,Cut,ACME,\rCI,W4,,Line,,,x";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    script.answer(DialogButton::Yes, QStringLiteral("There are 0 valid Purchase Orders, 2 rejects."));
    TImportPo dialog(*QZDM);
    dialog.show();
    QTest::keyClicks(dialog.FileEdit, path);
    QTest::mouseClick(dialog.ImportBtn, Qt::LeftButton);
    EXPECT_TRUE(dialog.WrittenOrders().isEmpty());
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), content);
    QFile rejects(folder.filePath(QStringLiteral("Rejects.txt")));
    ASSERT_TRUE(rejects.open(QIODevice::ReadOnly));
    EXPECT_TRUE(rejects.readAll().endsWith("CI,W4,,Line,,,x, - Invalid number of fields\r\n"));
    EXPECT_EQ(script.failures(), QStringList());
}

// Another workstation importing orders: the dialog refuses to open.
TEST(ImportPoWindow, RefusedWhileAnotherWorkstationImportsOrders)
{
    ScriptedDialogService script;
    OrderEntryCompany company;
    ASSERT_TRUE(ClaimPostingFlag(*GFDM, PostingFlag::ImportOrders));
    EXPECT_EQ(testsupport::refusalOf([] { TImportPo dialog(*QZDM); }),
        PostingFlagRefusal(PostingFlag::ImportOrders).toStdString());
    EXPECT_TRUE(PostingFlagSet(*GFDM, PostingFlag::ImportOrders));
    ReleasePostingFlag(*GFDM, PostingFlag::ImportOrders);
}
}
