#include "data/UQZDM.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/LockHandler.h"
#include "data/ProgramVersion.h"
#include "platform/db/Alias.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tables/DataFolderFiles.h"
#include "tests/data/DataFixture.h"
#include "tests/support/TestSupport.h"

using datafixture::AppendRecord;
using datafixture::FirstValue;
using datafixture::RecordCount;

namespace {

class QZDMTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::freshDir(QStringLiteral("qzdata")) + QLatin1Char('/');
        datafixture::CreateEmptyDataFolder(folder);
        WriteAlias(QStringLiteral("QZData"), folder);
        DataFolder = folder;
        UserID = QStringLiteral("JSMITH");
        HostSystemFolder = QStringLiteral("/opt/host");
        // sp.ver of a folder whose special processing is complete.
        writeSpVer(6);
    }
    void TearDown() override { QZDM.reset(); }

    void writeSpVer(int lines)
    {
        QFile file(folder + QStringLiteral("sp.ver"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (int line = 1; line <= lines; ++line)
            file.write(QByteArray::number(line) + '\n');
    }

    QString folder;
};

TEST_F(QZDMTest, RaisesTheOrderLineCounterToTheHighestLine)
{
    struct Case {
        int storedCounter;
        bool withLines;
        qint64 expected;
    };
    // Highest line 57, the counter holding the last id given: a counter of 40
    // becomes 57; 57 (in step) or more stays, so opening the company draws no
    // id; no lines, no change.
    const std::vector<Case> cases
        = { { 40, true, 57 }, { 57, true, 57 }, { 58, true, 58 }, { 70, true, 70 }, { 40, false, 40 } };
    for (const Case& c : cases) {
        SetUp();
        AppendRecord(
            folder, QStringLiteral("poctrl"), { { QStringLiteral("ponextlineno"), c.storedCounter } });
        if (c.withLines)
            for (int line : { 3, 57, 12 })
                AppendRecord(folder, QStringLiteral("podetail"),
                    { { QStringLiteral("polineno"), line },
                        { QStringLiteral("ponumber"), QStringLiteral("100") } });
        QZDM = std::make_unique<TQZDM>();
        QZDM.reset();
        EXPECT_EQ(FirstValue(folder, QStringLiteral("poctrl"), QStringLiteral("ponextlineno")).toLongLong(),
            c.expected)
            << c.storedCounter << " " << c.withLines;
    }
}

TEST_F(QZDMTest, DeletesBlankKeysAndUnnumberedLinesAtEitherEnd)
{
    // Order lines: one with a blank order number, two unnumbered (0 and -1).
    AppendRecord(folder, QStringLiteral("podetail"),
        { { QStringLiteral("polineno"), 5 }, { QStringLiteral("ponumber"), QString() } });
    AppendRecord(folder, QStringLiteral("podetail"),
        { { QStringLiteral("polineno"), 6 }, { QStringLiteral("ponumber"), QStringLiteral("100") } });
    AppendRecord(folder, QStringLiteral("podetail"),
        { { QStringLiteral("polineno"), 0 }, { QStringLiteral("ponumber"), QStringLiteral("100") } });
    AppendRecord(folder, QStringLiteral("podetail"),
        { { QStringLiteral("polineno"), -1 }, { QStringLiteral("ponumber"), QStringLiteral("100") } });
    // Order headers: all blanks goes, a right-justified number stays.
    AppendRecord(
        folder, QStringLiteral("poheader"), { { QStringLiteral("ponumber"), QStringLiteral("     ") } });
    AppendRecord(folder, QStringLiteral("poheader"),
        { { QStringLiteral("ponumber"), QStringLiteral("           7") } });
    // Receipt lines: blank receipt number, and line 0.
    AppendRecord(folder, QStringLiteral("rectrans"),
        { { QStringLiteral("receiptlineno"), 4 }, { QStringLiteral("recnumber"), QString() } });
    AppendRecord(folder, QStringLiteral("rectrans"),
        { { QStringLiteral("receiptlineno"), 0 }, { QStringLiteral("recnumber"), QStringLiteral("R1") } });
    AppendRecord(folder, QStringLiteral("rectrans"),
        { { QStringLiteral("receiptlineno"), 9 }, { QStringLiteral("recnumber"), QStringLiteral("R1") } });
    // Invoice lines: blank invoice number; blank supplier.
    AppendRecord(folder, QStringLiteral("apintrans"),
        { { QStringLiteral("invoicelineno"), 1 }, { QStringLiteral("invoiceno"), QStringLiteral(" ") },
            { QStringLiteral("supplier"), QStringLiteral("V1") } });
    AppendRecord(folder, QStringLiteral("apintrans"),
        { { QStringLiteral("invoicelineno"), 2 }, { QStringLiteral("invoiceno"), QStringLiteral("I1") },
            { QStringLiteral("supplier"), QStringLiteral("V1") } });
    AppendRecord(folder, QStringLiteral("apintrans"),
        { { QStringLiteral("invoicelineno"), 31 }, { QStringLiteral("invoiceno"), QStringLiteral("I2") },
            { QStringLiteral("supplier"), QStringLiteral("V1") } });
    // Receipt headers: blank number.
    AppendRecord(folder, QStringLiteral("recheader"), { { QStringLiteral("recnumber"), QString() } });
    AppendRecord(
        folder, QStringLiteral("recheader"), { { QStringLiteral("recnumber"), QStringLiteral("R1") } });

    QZDM = std::make_unique<TQZDM>();
    QZDM.reset();

    // Order lines: the blank number (line 5) and the first in line-number
    // order (-1) go; line 0 stays, as one start looks at each end once.
    EXPECT_EQ(RecordCount(folder, QStringLiteral("podetail")), 2);
    EXPECT_EQ(RecordCount(folder, QStringLiteral("poheader")), 1);
    EXPECT_EQ(FirstValue(folder, QStringLiteral("poheader"), QStringLiteral("ponumber")).toString(),
        QStringLiteral("           7"));
    EXPECT_EQ(RecordCount(folder, QStringLiteral("rectrans")), 1);
    EXPECT_EQ(RecordCount(folder, QStringLiteral("apintrans")), 2);
    EXPECT_EQ(RecordCount(folder, QStringLiteral("recheader")), 1);
    // Counters raised past the highest lines in use: APCTL's to the next
    // free line, POCTRL's to the last line given.
    EXPECT_EQ(FirstValue(folder, QStringLiteral("apctl"), QStringLiteral("nextreclineno")).toLongLong(), 10);
    EXPECT_EQ(FirstValue(folder, QStringLiteral("apctl"), QStringLiteral("nextinvlineno")).toLongLong(), 32);
    EXPECT_EQ(FirstValue(folder, QStringLiteral("poctrl"), QStringLiteral("ponextlineno")).toLongLong(), 6);
}

TEST_F(QZDMTest, AddOnCountersRaisedOneByOne)
{
    AppendRecord(folder, QStringLiteral("apctl"),
        { { QStringLiteral("nextrecaddonlineno"), 5 }, { QStringLiteral("nextaddonlineno"), 3 } });
    for (int line : { 12, 4 })
        AppendRecord(folder, QStringLiteral("recaddchg"),
            { { QStringLiteral("lineno"), line }, { QStringLiteral("receiptno"), QStringLiteral("R1") } });

    QZDM = std::make_unique<TQZDM>();
    QZDM.reset();

    EXPECT_EQ(
        FirstValue(folder, QStringLiteral("apctl"), QStringLiteral("nextrecaddonlineno")).toLongLong(), 13);
    EXPECT_EQ(FirstValue(folder, QStringLiteral("apctl"), QStringLiteral("nextaddonlineno")).toLongLong(), 3);

    SetUp();
    AppendRecord(folder, QStringLiteral("apinaddchg"),
        { { QStringLiteral("lineno"), 8 }, { QStringLiteral("invoiceno"), QStringLiteral("I1") },
            { QStringLiteral("supplier"), QStringLiteral("") } });
    AppendRecord(folder, QStringLiteral("apinaddchg"),
        { { QStringLiteral("lineno"), 20 }, { QStringLiteral("invoiceno"), QStringLiteral("I2") },
            { QStringLiteral("supplier"), QStringLiteral("V1") } });
    QZDM = std::make_unique<TQZDM>();
    QZDM.reset();
    // The line without a supplier comes first by supplier and goes.
    EXPECT_EQ(RecordCount(folder, QStringLiteral("apinaddchg")), 1);
    EXPECT_EQ(
        FirstValue(folder, QStringLiteral("apctl"), QStringLiteral("nextaddonlineno")).toLongLong(), 21);
}

TEST_F(QZDMTest, LoadControlSettingsFillsTheProgramWideValues)
{
    AppendRecord(folder, QStringLiteral("control"),
        { { QStringLiteral("defaulttaxgrp"), QStringLiteral("GST") },
            { QStringLiteral("defaultlocation"), QStringLiteral("MAIN") },
            { QStringLiteral("reportslocation"), QStringLiteral("srv1") },
            { QStringLiteral("rxdsn"), QStringLiteral("est") },
            { QStringLiteral("rxdefaultloc"), QStringLiteral("/est") },
            { QStringLiteral("faxname"), QStringLiteral("Fax 1") }, { QStringLiteral("useestoverun"), true },
            { QStringLiteral("useextapprval"), true }, { QStringLiteral("usertf"), true } });
    AppendRecord(folder, QStringLiteral("poctrl"),
        { { QStringLiteral("poassignmeth"), 2 }, { QStringLiteral("po2assignmeth"), 1 },
            { QStringLiteral("po3assignmeth"), 4 }, { QStringLiteral("po4assignmeth"), 5 },
            { QStringLiteral("jobinclength"), 3 }, { QStringLiteral("estovrwarn"), true } });
    AppendRecord(folder, QStringLiteral("sysdesc"),
        { { QStringLiteral("instype1"), QStringLiteral("Liability") },
            { QStringLiteral("instype4"), QStringLiteral("Auto") } });

    QZDM = std::make_unique<TQZDM>();

    EXPECT_EQ(CtlDefaultTaxGroup, QStringLiteral("GST"));
    EXPECT_EQ(CtlDefaultLocation, QStringLiteral("MAIN"));
    EXPECT_EQ(ReportServerName, QStringLiteral("srv1"));
    EXPECT_EQ(CtlRXDSN, QStringLiteral("est"));
    EXPECT_EQ(CtlRXDefaultLoc, QStringLiteral("/est"));
    EXPECT_EQ(ReportFolder, QStringLiteral("/opt/host/Report/"));
    EXPECT_EQ(FaxPrinterName, QStringLiteral("Fax 1"));
    EXPECT_TRUE(UseEstOverrun);
    EXPECT_TRUE(UseAdvancedApproval);
    EXPECT_TRUE(UseRichText);
    EXPECT_EQ(POAssignMethod1, QStringLiteral("2"));
    EXPECT_EQ(POAssignMethod2, QStringLiteral("1"));
    EXPECT_EQ(POAssignMethod3, QStringLiteral("4"));
    EXPECT_EQ(POAssignMethod4, QStringLiteral("5"));
    EXPECT_EQ(JobIncLength, QStringLiteral("3"));
    EXPECT_TRUE(EstOverrunWarn);
    EXPECT_EQ(InsuranceType1, QStringLiteral("Liability"));
    EXPECT_EQ(InsuranceType4, QStringLiteral("Auto"));
    // No order type in use: type 1 is switched on in the file.
    EXPECT_EQ(FirstValue(folder, QStringLiteral("poctrl"), QStringLiteral("usepo1")).toBool(), true);

    // Without a user id the approval setting keeps its value.
    UseAdvancedApproval = false;
    UserID.clear();
    QZDM->LoadControlSettings();
    EXPECT_FALSE(UseAdvancedApproval);
}

TEST_F(QZDMTest, SMSyncCommandFollowsTheSetting)
{
    AppendRecord(folder, QStringLiteral("control"), { { QStringLiteral("syncsm"), true } });
    std::vector<bool> seen;
    SetSMSyncCommandUpdater([&seen](bool syncsm) { seen.push_back(syncsm); });
    QZDM = std::make_unique<TQZDM>();
    SetSMSyncCommandUpdater({});
    EXPECT_EQ(seen, std::vector<bool> { true });
}

TEST_F(QZDMTest, SpecialProcessingStepFromSpVer)
{
    const std::vector<std::pair<int, std::optional<int>>> cases
        = { { -1, 1 }, { 0, 2 }, { 1, 2 }, { 2, 3 }, { 5, 6 }, { 6, std::nullopt }, { 9, std::nullopt } };
    for (const auto& [lines, step] : cases) {
        if (lines < 0)
            QFile::remove(folder + QStringLiteral("sp.ver"));
        else
            writeSpVer(lines);
        EXPECT_EQ(PendingSpecialProcessingStep(folder), step) << lines;
    }

    std::vector<int> shown;
    SetSpecialProcessingLauncher([&shown](TQZDM&, int step) { shown.push_back(step); });
    writeSpVer(5);
    QZDM = std::make_unique<TQZDM>();
    SetSpecialProcessingLauncher({});
    EXPECT_EQ(shown, std::vector<int> { 6 });
}

// sp.ver refused (here a link someone put under its name): the start goes
// on without special processing, and says why it was skipped.
TEST_F(QZDMTest, ARefusedSpVerIsSaid)
{
    ScriptedDialogService script;
    const DialogServiceInstallation installation(script);
    const QString spVer = folder + QStringLiteral("sp.ver");
    ASSERT_TRUE(QFile::remove(spVer));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("documents.qzdb"), spVer));
    std::vector<int> shown;
    SetSpecialProcessingLauncher([&shown](TQZDM&, int step) { shown.push_back(step); });
    QZDM = std::make_unique<TQZDM>();
    SetSpecialProcessingLauncher({});
    EXPECT_EQ(shown, std::vector<int>());
    EXPECT_EQ(script.messages(),
        QStringList { QStringLiteral("Special processing was skipped: Cannot read ") + spVer
            + QStringLiteral(": ") + LinkRefusal() });
}

TEST_F(QZDMTest, HandlersOfTheControlAndUnitTables)
{
    QZDM = std::make_unique<TQZDM>();
    AppendRecord(
        folder, QStringLiteral("location"), { { QStringLiteral("location"), QStringLiteral("MAIN") } });

    TtbTable& control = QZDM->Control;
    control.Open();
    control.Append();
    EXPECT_EQ(control.FieldByName(QStringLiteral("nextreceiptno")).AsInteger(), 1);
    EXPECT_EQ(control.FieldByName(QStringLiteral("nextrequisitionno")).AsInteger(), 1);
    EXPECT_EQ(control.FieldByName(QStringLiteral("databaseformat")).AsString(), ProgramVersion());
    control.FieldByName(QStringLiteral("defaultlocation")).SetAsString(QStringLiteral("main"));
    try {
        control.FieldByName(QStringLiteral("defaultlocation")).SetAsString(QStringLiteral("YARD"));
        FAIL() << "an unknown location was accepted";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("You have entered an invalid stock location.\rPlease choose a valid location from "
                           "the drop down list"));
    }
    EXPECT_EQ(control.FieldByName(QStringLiteral("defaultlocation")).AsString(), QStringLiteral("main"));
    LockRetryCount = 7;
    control.Post();
    EXPECT_EQ(LockRetryCount, 0);
    control.Close();

    TtbTable& units = QZDM->Stduom;
    units.Open();
    units.Append();
    units.FieldByName(QStringLiteral("unit")).SetAsString(QStringLiteral("BOX"));
    EXPECT_EQ(units.FieldByName(QStringLiteral("defconversion")).AsFloat(), 1.0);
    EXPECT_THROW(units.FieldByName(QStringLiteral("defconversion")).SetAsFloat(0), Exception);
    units.Cancel();
    units.Close();

    QZDM->POCtl.Open();
    QZDM->POCtl.Append();
    EXPECT_EQ(QZDM->POCtl.FieldByName(QStringLiteral("ponextno")).AsInteger(), 1);
    QZDM->POCtl.Cancel();
}

TEST(ProgramVersion, CutBeforeTheThirdDot)
{
    EXPECT_EQ(VersionCutToThreeParts(QStringLiteral("8.3.1.20")), QStringLiteral("8.3.1"));
    EXPECT_EQ(VersionCutToThreeParts(QStringLiteral("8.3.1")), QStringLiteral("8.3.1"));
    EXPECT_EQ(VersionCutToThreeParts(QStringLiteral("8")), QStringLiteral("8"));
    EXPECT_EQ(VersionCutToThreeParts(QString()), QString());
}

// A data folder made before the files of owed work-order costs, service
// quantities and lines imports took gets them when the company data are
// opened, and its other files stay as they were.
TEST_F(QZDMTest, AnEarlierFolderGetsTheFilesOfWhatPostingsOweTheHost)
{
    const QStringList owedFiles { QStringLiteral("WOOWED"), QStringLiteral("SMOWED"),
        QStringLiteral("IMPLINES") };
    const QString earlier = testsupport::freshDir(QStringLiteral("earlier")) + QLatin1Char('/');
    std::vector<const TableDef*> layouts;
    for (const TableDef* def : tables::dataFolderLayouts())
        if (!owedFiles.contains(def->name))
            layouts.push_back(def);
    DatabaseFolder::CreateMissingFiles(earlier, layouts);
    const QStringList before = DatabaseFolder::FileNames(earlier);
    folder = earlier;
    writeSpVer(6);
    WriteAlias(QStringLiteral("QZData"), earlier);
    DataFolder = earlier;
    QZDM = std::make_unique<TQZDM>();
    EXPECT_EQ(DatabaseFolder::FileNames(earlier), before + owedFiles);
    for (const QString& file : owedFiles) {
        TtbTable owed(&QZDM->KQDATA);
        owed.SetTableName(file.toLower());
        owed.Open();
        EXPECT_TRUE(owed.IsEmpty()) << file.toStdString();
    }
}

}
