// The issue import on the sample company: the reasons a record is refused,
// in order, and a file made into batches with their count and value, its
// side files, and a write that fails keeping the import file.

#include "inventory/IssueImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "inventory/StockBatches.h"
#include "inventory/forms/UImportIssues.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/TestSupport.h"

using receipttests::rowsWhere;

namespace {

class IssueImportTest : public ::testing::Test {
protected:
    IssueImportTest() { FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy")); }
    ~IssueImportTest() override { FaultInjection::Clear(); }

    QString write(const QString& name, const QStringList& lines)
    {
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream out(&file);
        for (const QString& line : lines)
            out << line << '\n';
        return path;
    }
    QString read(const QString& name) const
    {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return QStringLiteral("(missing)");
        return QString::fromUtf8(file.readAll());
    }

    OrderEntryCompany company;
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    QString folder = testsupport::freshDir(QStringLiteral("import"));
};

struct RejectCase {
    const char* line;
    const char* reasons;
};

TEST_F(IssueImportTest, EachRecordIsRefusedForItsReasonsInOrder)
{
    const RejectCase cases[] = {
        { "IL,MAIN,CEMENT-94,10,BAG,Cement,1,,,24-1002,,03-30-100,MAT,R1,12/03/2026", "" },
        { "IL,NOWHERE,NOTHING,ten,BAG,,x,,,,,,,,", ", - Location does not exist , - Item code does not exist , - "
                                                   "Quantity is not in numeric format , - Conversion Factor is not in numeric format " },
        { "IL,MAIN,CEMENT-94,,BAG,,,,,,,,,,", ", - Quantity is not in numeric format " },
        // A job without a category is refused where the host keeps standard categories.
        { "IL,MAIN,CEMENT-94,1,BAG,,,,,24-1002,,03-30-100,,,", ", - Category not valid" },
        { "IL,MAIN,CEMENT-94,1,BAG,,,,,99-9999,,03-30-100,MAT,,", ", - Job 999999 not valid" },
        { "IL,MAIN,CEMENT-94,1,BAG,,,NOTRUCK,,,,,,,", ", - Equipment Code does not exist " },
        // The date is read with "-" once "/" fails.
        { "IL,MAIN,CEMENT-94,1,BAG,,,,,,,,,,12-03-2026", "" },
        { "IL,MAIN,CEMENT-94,1,BAG,,,,,,,,,,31/31/2026", ", - Issue date is not a valid date" },
        // A quoted description keeps its comma.
        { "IL,MAIN,CEMENT-94,1,BAG,\"Bagged, dry\",,,,,,,,,", "" },
    };
    inventory::IssueImportLookups lookups;
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(c.line);
        QString format = FormatSettings::ShortDateFormat();
        EXPECT_EQ(inventory::IssueLineRejects(QLatin1String(c.line), format, lookups), QLatin1String(c.reasons));
    }
    QString format = FormatSettings::ShortDateFormat();
    EXPECT_EQ(inventory::IssueHeaderRejects(QStringLiteral("I,Test,13/45/2026,"), format),
        QStringLiteral(", - Batch Date is not in a valid format or is not a valid date "));
    EXPECT_EQ(inventory::IssueRejectFileName(QStringLiteral("/x/irejects.txt")), QStringLiteral("IREJECT1.TXT"));
    EXPECT_EQ(inventory::IssueRejectFileName(QStringLiteral("/x/issues.txt")), QStringLiteral("IREJECTS.TXT"));
}

TEST_F(IssueImportTest, AFileBecomesBatchesWithTheirCountAndValue)
{
    const QString longDescription = QString(300, QLatin1Char('x'));
    const QString path = write(QStringLiteral("issues.txt"),
        { QStringLiteral("I,24-1002 materials,12/01/2026,12/02/2026"),
            QStringLiteral("IL,MAIN,CEMENT-94,10,BAG,Cement,1,,,24-1002,,03-30-100,MAT,R1,12/03/2026"),
            QStringLiteral("IL,MAIN,STUD-2X4,4,EA,Studs,,TRK-001,02-10,,,,,,"),
            QStringLiteral("X,a line of another kind"),
            QStringLiteral("I,Bad header,99/99/2026,"),
            QStringLiteral("IL,MAIN,CEMENT-94,1,BAG,,,,,,,,,,"),
            QStringLiteral("I,Second batch,,"),
            // A line longer than 255 characters is read whole.
            QStringLiteral("IL,MAIN,STUD-2X4,2,EA,") + longDescription + QStringLiteral(",,TRK-001,02-10,,,,,R-LONG,") });
    inventory::IssueImport import(*QZDM);
    const inventory::IssueImportCheck checked = import.Check(path);
    EXPECT_EQ(checked.accepted, 5);
    EXPECT_EQ(checked.rejected, 2);
    EXPECT_EQ(checked.skipped, 1);
    EXPECT_EQ(read(QStringLiteral("SKIPISSU.TXT")), QStringLiteral("X,a line of another kind Record is not of Issue type\n"));
    EXPECT_TRUE(read(QStringLiteral("IREJECTS.TXT")).startsWith(QStringLiteral("I,Bad header,99/99/2026,, - Batch Date")));

    const QList<int> batches = import.Write(path, checked);
    ASSERT_EQ(batches.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("IKEEPERS.TXT"))));
    const QVariantMap first = rowsWhere("icissuesbtch", "batchno", batches.at(0)).at(0);
    EXPECT_EQ(first.value(QStringLiteral("description")).toString(), QStringLiteral("24-1002 materials"));
    EXPECT_EQ(first.value(QStringLiteral("accountingdate")).toDate(), QDate(2026, 12, 2));
    EXPECT_EQ(first.value(QStringLiteral("noofentries")).toInt(), 2);
    EXPECT_EQ(first.value(QStringLiteral("status")).toInt(), inventory::BatchOpen);
    const auto lines = rowsWhere("icissue", "batch", batches.at(0));
    ASSERT_EQ(lines.size(), 2u);
    double value = 0;
    for (const QVariantMap& line : lines) {
        value += line.value(QStringLiteral("issuevalue")).toDouble();
        EXPECT_FALSE(line.value(QStringLiteral("debitac")).toString().trimmed().isEmpty());
        EXPECT_FALSE(line.value(QStringLiteral("creditac")).toString().trimmed().isEmpty());
    }
    EXPECT_NEAR(first.value(QStringLiteral("batchvalue")).toDouble(), value, 1e-4);
    // The batch before the last gets its count too.
    const QVariantMap second = rowsWhere("icissuesbtch", "batchno", batches.at(1)).at(0);
    EXPECT_EQ(second.value(QStringLiteral("noofentries")).toInt(), 1);
    EXPECT_EQ(rowsWhere("icissue", "requisitionno", QStringLiteral("R-LONG")).size(), 1u);
}

TEST_F(IssueImportTest, AFailedWriteAddsNothingAndKeepsTheFiles)
{
    const QString path = write(QStringLiteral("IREJECTS.TXT"),
        { QStringLiteral("I,Batch,,"), QStringLiteral("IL,MAIN,CEMENT-94,10,BAG,Cement,1,,,,,,,,"),
            QStringLiteral("IL,NOWHERE,CEMENT-94,10,BAG,Cement,1,,,,,,,,") });
    inventory::IssueImport import(*QZDM);
    const inventory::IssueImportCheck checked = import.Check(path);
    EXPECT_TRUE(read(QStringLiteral("IREJECT1.TXT")).contains(QStringLiteral("Location does not exist")));
    FaultInjection::FailAtWrite(3);
    EXPECT_THROW(import.Write(path, checked), EDatabaseError);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("IKEEPERS.TXT"))));
    EXPECT_TRUE(rowsWhere("icissuesbtch", "description", QStringLiteral("Batch")).empty());
    EXPECT_TRUE(import.CreatedBatches.isEmpty());
}

TEST_F(IssueImportTest, TheFileMustBeginWithAHeaderAndTheAuditSelectsTheBatches)
{
    const QString path = write(QStringLiteral("lines.txt"), { QStringLiteral("IL,MAIN,CEMENT-94,10,BAG,,,,,,,,,,") });
    EXPECT_EQ(testsupport::refusalOf([&] { inventory::IssueImport(*QZDM).Check(path); }),
        std::string("File is not the correct format"));
    EXPECT_EQ(testsupport::refusalOf([&] { inventory::IssueImport(*QZDM).Check(path + QStringLiteral(".none")); }),
        std::string("Cannot read the selected file"));
    EXPECT_EQ(TImportIssuePrintJnl::BatchSelection({ 4, 7 }), QStringLiteral("{icissuesbtch.batchno} in [4,7]"));
}

}
