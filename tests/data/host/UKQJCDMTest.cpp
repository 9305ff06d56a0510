/*
 * Exercises the job cost module against host files created anew for each test: adding jobs,
 * extras, cost codes and categories, finding the account for a cost, filling the cost code picker
 * and changing the bought-out status. Rows are seeded under the owner name, the module does its
 * work, and the files are read back through separate plain tables. Writes must be complete or
 * leave nothing behind, and afterwards no owner name may be held. The module's behaviour also
 * depends on global settings, which the fixture and the tests set before each call.
 */
#include "data/host/UKQJCDM.h"

#include <gtest/gtest.h>

#include <map>

#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "tables/TableMap.h"
#include "tests/data/host/HostLedgerFixture.h"

namespace {

class JobCostWrites : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The formats are global, so they are kept and restored in TearDown for tests outside this
        // fixture.
        savedFormat_ = HostCodeFormat;
        HostCodeFormat = HostCodeFormats{};
        // Four segments of three. 100-200-300-400 therefore has three group codes above it: 100,
        // 100-200 and 100-200-300, each filled with zeros to twelve digits.
        HostCodeFormat.costCode = CodeSegmentFormat{{3, 3, 3, 3}, {QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")}};
        JCAccountSource = 1;
        JCPrefixAccounts = false;
        company = createJobCostLedger();
        jcm.SetDirectory(company + QStringLiteral("PVData/master_JCM"));
        // Job 100 starts with JEXTRAS 1 and JCAGRP 0. The tests on the extras flag and on the
        // group-A account rely on these values.
        seed("MASTER_JCM_R1", {{"JOB", FormatJob(QStringLiteral("100")), "JEXTRAS", 1, "JCAGRP", 0}});
        // The standard codes: the three group levels marked with SPGPHAS 1 and one ordinary code
        // below them. A code outside this list, such as 100200300999, makes the module ask for its
        // details.
        seed("MASTER_JCM_R16",
            {{"SPHASE", FormatCostCode(QStringLiteral("100000000000")), "SPDESC", QStringLiteral("Site"), "SPGPHAS", 1},
                {"SPHASE", FormatCostCode(QStringLiteral("100200000000")), "SPDESC", QStringLiteral("Works"), "SPGPHAS", 1},
                {"SPHASE", FormatCostCode(QStringLiteral("100200300000")), "SPDESC", QStringLiteral("Walls"), "SPGPHAS", 1},
                {"SPHASE", FormatCostCode(QStringLiteral("100200300400")), "SPDESC", QStringLiteral("Framing"),
                    "SPCTYPE", 2}});
        // Category M has a different account in each group, so a test can tell which group was
        // used.
        seed("MASTER_JCM_R17",
            {{"SCAT", QStringLiteral("M"), "SCDESC", QStringLiteral("Material"), "SCCTYPE", 2, "SCCACCA",
                QStringLiteral("5000"), "SCCACCB", QStringLiteral("5100")}});
        module = std::make_unique<TKQJCDM>(jcm, session, company, [this](const QString& m) { shown << m; });
    }
    void TearDown() override
    {
        // The module goes first, while the formats it worked with are still in force.
        module.reset();
        HostCodeFormat = savedFormat_;
    }


    // Writes rows into a host file the way the host itself would: under its owner name.
    void seed(const char* definition, const std::vector<QVariantList>& rows)
    {
        const QString file = tables::hostFilePath(company, QString::fromLatin1(definition));
        // Takes the text after the last underscore of the file path and cuts it at the first dot.
        // "owner-" followed by that text is the owner name the file is opened with.
        const QString recordType = file.section(QLatin1Char('_'), -1).section(QLatin1Char('.'), 0, 0);
        TtbTable table(&jcm);
        table.SetTableName(tables::hostTableName(company, QString::fromLatin1(definition), QStringLiteral("owner-") + recordType));
        table.Open();
        for (const QVariantList& row : rows) {
            table.Append();
            // A row is a flat list of field name and value in turn. The condition i + 1 < size
            // skips a name at the end that has no value.
            for (int i = 0; i + 1 < row.size(); i += 2)
                table.FieldByName(row.at(i).toString()).SetValue(row.at(i + 1));
            table.Post();
        }
    }

    // Reads the cost code file through its own table, so the module's filters and position have no
    // influence. Each entry is the code and its group mark, as in "100200300400:0". Rows of every
    // job are included, so it suits tests that write codes for one job only.
    QStringList codesOfJob()
    {
        TtbTable codes(&jcm);
        codes.SetTableName(tables::hostTableName(company, QStringLiteral("MASTER_JCM_R3")));
        codes.Open();
        QStringList result;
        for (codes.First(); !codes.Eof(); codes.Next())
            result << codes.FieldByName(QStringLiteral("PHASE")).AsString().trimmed() + QLatin1Char(':')
                    + codes.FieldByName(QStringLiteral("PGPHASE")).AsString();
        return result;
    }

    // The state each write must leave, whether it succeeded or failed: no owner name held in the
    // session, and the four tables open again under their plain names.
    void expectPlainAndReleased()
    {
        EXPECT_EQ(session.held, 0);
        for (TtbTable* table : {&module->JOBS1, &module->EXTRAS, &module->costcodes, &module->CATEGORIES}) {
            EXPECT_FALSE(table->TableName().contains(QLatin1String("Owner"), Qt::CaseInsensitive));
            EXPECT_TRUE(table->Active());
        }
    }

    QString company;
    TtbDatabase jcm;
    FixtureSession session;
    QStringList shown;
    std::unique_ptr<TKQJCDM> module;

private:
    HostCodeFormats savedFormat_;
};

TEST_F(JobCostWrites, CostCodeBringsItsMissingGroupCodesFirst)
{
    // The middle group code is already on the job. Adding the full code must then write the first
    // and third group and the code itself, without a second 100200000000, which makes four rows.
    seed("MASTER_JCM_R3",
        {{"PJOB", FormatJob(QStringLiteral("100")), "PHASE", FormatCostCode(QStringLiteral("100200000000")), "PGPHASE", 1}});
    EXPECT_TRUE(module->AddCostCode(QStringLiteral("100"), QString(), QStringLiteral("100-200-300-400")));
    EXPECT_EQ(codesOfJob(),
        QStringList({QStringLiteral("100000000000:1"), QStringLiteral("100200000000:1"),
            QStringLiteral("100200300000:1"), QStringLiteral("100200300400:0")}));
    EXPECT_EQ(module->CostCodeExists(QStringLiteral("100"), QString(), QStringLiteral("100200300400")), 1);
    // Differs from the added code in the last digit only, so a match on the group part alone would
    // be noticed. 3 is the answer for a code not on file.
    EXPECT_EQ(module->CostCodeExists(QStringLiteral("100"), QString(), QStringLiteral("100200300401")), 3);
    EXPECT_TRUE(shown.isEmpty());
    expectPlainAndReleased();
}

TEST_F(JobCostWrites, TooManyDigitsAndBlankJobFailBeforeAnyWrite)
{
    // The last segment is switched off, which leaves room for 3 + 3 + 3 = 9 digits. The ten digits
    // on the next line are one too many.
    HostCodeFormat.costCode.lengths = {3, 3, 3, 0};
    EXPECT_THROW(module->AddCostCode(QStringLiteral("100"), QString(), QStringLiteral("1234567890")), Exception);
    EXPECT_THROW(module->AddCostCode(QStringLiteral(" "), QString(), QStringLiteral("100")), Exception);
    // Both calls must throw before the first row is written, group codes included.
    EXPECT_TRUE(codesOfJob().isEmpty());
    EXPECT_TRUE(session.openedFiles.isEmpty() || session.held == 0);
}

TEST_F(JobCostWrites, CancellingANewCodeRollsBackItsGroupCodes)
{
    // An empty optional stands for the user cancelling. It is asked for because 999 is not among
    // the standard codes.
    module->AskNewCostCode = [](const QString&) { return std::optional<NewCostCodeDetails>(); };
    EXPECT_FALSE(module->AddCostCode(QStringLiteral("100"), QString(), QStringLiteral("100-200-300-999")));
    // The three group codes belong to the same transaction as the new code, so the cancel must
    // remove them as well.
    EXPECT_TRUE(codesOfJob().isEmpty());
    EXPECT_EQ(shown, QStringList({QStringLiteral("Could not add Cost Code.")}));
    expectPlainAndReleased();

    module->AskNewCostCode = [](const QString&) {
        return std::optional<NewCostCodeDetails>(NewCostCodeDetails{QStringLiteral("Extra walls"), QStringLiteral("m2"), 3, QString()});
    };
    EXPECT_TRUE(module->AddCostCode(QStringLiteral("100"), QString(), QStringLiteral("100-200-300-999")));
    // Three group codes and the new one. Any left over from the cancelled attempt would have shown
    // up in the empty list checked before.
    EXPECT_EQ(codesOfJob().size(), 4);
    module->costcodes.SetFiltered(false);
    ASSERT_TRUE(module->costcodes.Locate(QStringLiteral("PHASE"), FormatCostCode(QStringLiteral("100200300999"))));
    // The answer carried cost type 3 and the file holds 4: the stored value is one higher than the
    // one chosen.
    EXPECT_EQ(module->costcodes.FieldByName(QStringLiteral("PCTYPE")).AsInteger(), 4);
}

TEST_F(JobCostWrites, ExtraRaisesTheJobsExtrasFlagOnce)
{
    EXPECT_TRUE(module->AppendExtra(QStringLiteral("100"), QStringLiteral("1"), QStringLiteral("Basement")));
    EXPECT_EQ(module->ExtraExists(QStringLiteral("100"), QStringLiteral("1")), 1);
    EXPECT_EQ(module->ExtraExists(QStringLiteral("100"), QStringLiteral("2")), 3);
    ASSERT_TRUE(module->JOBS1.FindKey({FormatJob(QStringLiteral("100"))}));
    // The first extra raises the flag from the seeded 1 to 2. The second extra must leave it at 2,
    // since it is a mark and not a counter.
    EXPECT_EQ(module->JOBS1.FieldByName(QStringLiteral("JEXTRAS")).AsInteger(), 2);
    EXPECT_TRUE(module->AppendExtra(QStringLiteral("100"), QStringLiteral("2"), QStringLiteral("Roof")));
    ASSERT_TRUE(module->JOBS1.FindKey({FormatJob(QStringLiteral("100"))}));
    EXPECT_EQ(module->JOBS1.FieldByName(QStringLiteral("JEXTRAS")).AsInteger(), 2);
    expectPlainAndReleased();
}

TEST_F(JobCostWrites, HostRefusingTheJobOwnerNameRollsBackTheExtra)
{
    // Refuses the owner name for record type 1, the job file. Adding an extra also has to raise
    // the flag in the job record, so this stops the write halfway and the extra must disappear
    // again.
    session.refusedRecordTypes = {1};
    EXPECT_FALSE(module->AppendExtra(QStringLiteral("100"), QStringLiteral("1"), QStringLiteral("Basement")));
    EXPECT_EQ(shown, QStringList({QStringLiteral("Could not add Extra.")}));
    EXPECT_EQ(module->ExtraExists(QStringLiteral("100"), QStringLiteral("1")), 3);
    expectPlainAndReleased();
}

TEST_F(JobCostWrites, JobsAndCategories)
{
    NewJobDetails job;
    job.job = FormatJob(QStringLiteral("200"));
    job.description = QStringLiteral("Harbour office");
    EXPECT_TRUE(module->AppendJob(job));
    EXPECT_EQ(module->JobExists(QStringLiteral("200")), 1);
    // The same job again breaks the unique key: nothing is added, the failure is told.
    EXPECT_FALSE(module->AppendJob(job));
    EXPECT_EQ(shown, QStringList({QStringLiteral("Could not add Job.")}));

    // With source 3 the category record carries the cost account, so the new record must receive
    // one from the standard category.
    JCAccountSource = 3;
    EXPECT_TRUE(module->CreateCategory(QStringLiteral("100"), QString(), QStringLiteral("100200300400"), QStringLiteral("M")));
    ASSERT_TRUE(module->CATEGORIES.Locate(QStringLiteral("CAT"), QStringLiteral("M")));
    // A job whose JCAGRP is 0 takes the group-A account.
    EXPECT_EQ(module->CATEGORIES.FieldByName(QStringLiteral("CCSTACC")).AsString(), QStringLiteral("5000"));
    EXPECT_EQ(module->CATEGORIES.FieldByName(QStringLiteral("CDESC")).AsString(), QStringLiteral("Material"));
    // A blank job is answered with false here, while AddCostCode throws for it.
    EXPECT_FALSE(module->CreateCategory(QString(), QString(), QStringLiteral("100200300400"), QStringLiteral("M")));
    expectPlainAndReleased();
}

} // namespace

namespace {

TEST_F(JobCostWrites, JobCostAccountBySource)
{
    // The job and its cost code get different accounts, 5100 and 5200, and the default is 5999, so
    // each result shows which record supplied it.
    seed("MASTER_JCM_R1", {{"JOB", FormatJob(QStringLiteral("400")), "JCSTACC", QStringLiteral("5100"), "JPREFIX",
                              QStringLiteral("01-02")}});
    seed("MASTER_JCM_R3", {{"PJOB", FormatJob(QStringLiteral("400")), "PHASE", FormatCostCode(QStringLiteral("100200300400")),
                              "PCSTACC", QStringLiteral("5200")}});
    JCDefaultCostAccount = QStringLiteral("5999");
    SuspenseAccount = QStringLiteral("9999");
    GLPresent = false;
    JCPrefixAccounts = false;
    struct Case {
        int source;
        const char* job;
        const char* costCode;
        QString expected;
    };
    // Source 1 takes the job's account and source 2 the cost code's. Source 5 tries the cost code
    // first and then the job: code 401 is not on file, so 5100 is returned. When the chosen record
    // gives nothing, as for a blank code under source 2 or an unknown job, the default 5999 is
    // used.
    const Case cases[] = {
        {1, "400", "", QStringLiteral("5100")},
        {2, "400", "100200300400", QStringLiteral("5200")},
        {2, "400", "", QStringLiteral("5999")},
        {5, "400", "100200300400", QStringLiteral("5200")},
        {5, "400", "100200300401", QStringLiteral("5100")},
        {4, "missing", "", QStringLiteral("5999")},
        {1, "missing", "", QStringLiteral("5999")},
    };
    for (const Case& c : cases) {
        JCAccountSource = c.source;
        EXPECT_EQ(JobCostAccount(*module, QString::fromLatin1(c.job), QString(), QString::fromLatin1(c.costCode),
                      QString()),
            c.expected)
            << c.source << " " << c.job << " " << c.costCode;
    }
    JCAccountSource = 1;
    GLPresent = true;
    JCPrefixAccounts = true;
    // The prefix is put directly before the account with nothing between them: "01-02" and "5100"
    // give "01-025100".
    EXPECT_EQ(JobCostAccount(*module, QStringLiteral("400"), QString(), QString(), QString()), QStringLiteral("01-025100"));
    JCDefaultCostAccount.clear();
    // Job 100 was seeded without an account, and the default has just been emptied, so the
    // suspense account is the last resort.
    EXPECT_EQ(JobCostAccount(*module, QStringLiteral("100"), QString(), QString(), QString()), QStringLiteral("9999"));
    // SetUp does not set GLPresent, so it is put back here for the tests that follow.
    GLPresent = false;
    JCPrefixAccounts = false;
}

TEST_F(JobCostWrites, CheckJobCategoryAnswers)
{
    // Stored with two leading spaces but asked for as plain "5" below, so the check must bring a
    // numeric category into its right-justified form before looking it up.
    seed("MASTER_JCM_R17", {{"SCAT", QStringLiteral("  5"), "SCDESC", QStringLiteral("Hire")}});
    JCAccountSource = 1;
    ASSERT_TRUE(module->CreateCategory(QStringLiteral("100"), QString(), QStringLiteral("100200300400"), QStringLiteral("M")));
    // 1 means the category is on the cost code. The others follow in turn: 2 for a code never
    // added to the job, 3 for a standard category not yet on this code, 4 for a category that is
    // not a standard one either.
    EXPECT_EQ(CheckJobCategory(*module, QStringLiteral("100"), QString(), QStringLiteral("100200300400"), QStringLiteral("M")), 1);
    EXPECT_EQ(CheckJobCategory(*module, QStringLiteral("100"), QString(), QStringLiteral("100200300401"), QStringLiteral("M")), 2);
    EXPECT_EQ(CheckJobCategory(*module, QStringLiteral("100"), QString(), QStringLiteral("100200300400"), QStringLiteral("5")), 3);
    EXPECT_EQ(CheckJobCategory(*module, QStringLiteral("100"), QString(), QStringLiteral("100200300400"), QStringLiteral("Q")), 4);
}

TEST_F(JobCostWrites, CostCodePickerHoldsTheNonGroupCodesOfOneJobAndExtra)
{
    const QString job = FormatJob(QStringLiteral("100"));
    const QString extra = FormatExtra(QStringLiteral("2"));
    // Only the second row fits job 100 with extra 2. The first is a group code, the third has no
    // extra and the fourth belongs to job 200.
    seed("MASTER_JCM_R3",
        {{"PJOB", job, "PEXTRA", extra, "PHASE", FormatCostCode(QStringLiteral("100000000000")), "PGPHASE", 1},
            {"PJOB", job, "PEXTRA", extra, "PHASE", FormatCostCode(QStringLiteral("100200300400")), "PGPHASE", 0},
            {"PJOB", job, "PEXTRA", QString(), "PHASE", FormatCostCode(QStringLiteral("100200300401")), "PGPHASE", 0},
            {"PJOB", FormatJob(QStringLiteral("200")), "PEXTRA", extra, "PHASE",
                FormatCostCode(QStringLiteral("100200300402")), "PGPHASE", 0}});
    // The user's own word for a cost code, which must appear in the message for a blank job.
    CostCodeTerm = QStringLiteral("Phase");
    try {
        module->FilterJobCostCodes(QStringLiteral(" "), QString());
        ADD_FAILURE() << "a blank job was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("You must enter a job number before attempting to select a Phase"));
    }
    // Walks the picker's in-memory table as it is currently filtered, so it returns what the user
    // would be offered.
    auto codes = [this] {
        QStringList result;
        for (module->cdsjcc.First(); !module->cdsjcc.Eof(); module->cdsjcc.Next())
            result << module->cdsjcc.FieldByName(QStringLiteral("PHASE")).AsString().trimmed();
        return result;
    };
    module->FilterJobCostCodes(QStringLiteral("100"), QStringLiteral("2"));
    EXPECT_EQ(codes(), QStringList({QStringLiteral("100200300400")}));
    module->FilterJobCostCodes(QStringLiteral("100"), QString());
    EXPECT_EQ(codes(), QStringList({QStringLiteral("100200300401")}));
    // A pair met before is not listed twice.
    module->FilterJobCostCodes(QStringLiteral("100"), QStringLiteral("2"));
    EXPECT_EQ(codes(), QStringList({QStringLiteral("100200300400")}));
    // Three calls but only two different pairs of job and extra, so the repeated pair must not add
    // another record.
    EXPECT_EQ(module->cdsextras.RecordCount(), 2);
}

} // namespace

namespace {

// The bought-out status written is the one the user leaves in the box; a
// record that is not there is not written; a failed write is rolled back and
// told.
TEST_F(JobCostWrites, BoughtOutStatusOfACategoryOrCostCode)
{
    const QString job = FormatJob(QStringLiteral("100"));
    const QString code = FormatCostCode(QStringLiteral("100200300400"));
    seed("MASTER_JCM_R3", { { "PJOB", job, "PEXTRA", QString(), "PHASE", code, "PBTOUT", 0 } });
    // Starts at 2, a value that is neither of the two written below, so the first case shows a
    // real change to 1.
    seed("MASTER_JCM_R4",
        { { "CJOB", job, "CEXTRA", QString(), "CPHASE", code, "CAT", QStringLiteral("M"), "CBTOUT", 2 } });
    // Reads the first record only, which is enough because each of the two files holds a single
    // row in this test. A fresh table is opened each time so that the value comes from the file
    // and not from the module's own tables.
    const auto stored = [this](const char* definition, const char* field) {
        TtbTable table(&jcm);
        table.SetTableName(tables::hostTableName(company, QString::fromLatin1(definition)));
        table.Open();
        table.First();
        return table.FieldByName(QLatin1String(field)).AsInteger();
    };

    StdCategoriesExist = true;
    struct Case {
        const char* category;
        bool boughtOut;
        bool written;
        int expected;
    };
    // The cases run in this order on the same record, and each expects what the one before it
    // left. The unknown category X must return false and leave the stored 0.
    const Case cases[] = {
        { "M", true, true, 1 }, // 2 becomes 1
        { "M", false, true, 0 }, // 1 becomes 0
        { "M", false, true, 0 }, // written as shown, whatever is stored
        { "X", true, false, 0 }, // no such category: nothing written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        EXPECT_EQ(
            module->SetBoughtOut(job, QString(), code, QLatin1String(c.category), c.boughtOut), c.written);
        EXPECT_EQ(stored("MASTER_JCM_R4", "CBTOUT"), c.expected);
    }
    // Refuses the owner name for the category file, record type 4, so the write cannot take place
    // and the stored value stays 0.
    session.refusedRecordTypes = { 4 };
    EXPECT_FALSE(module->SetBoughtOut(job, QString(), code, QStringLiteral("M"), true));
    EXPECT_EQ(shown, QStringList { QStringLiteral("Could not update Boughtout status Category.") });
    EXPECT_EQ(stored("MASTER_JCM_R4", "CBTOUT"), 0);
    expectPlainAndReleased();

    // Without categories the cost code carries the status.
    StdCategoriesExist = false;
    EXPECT_TRUE(module->SetBoughtOut(job, QString(), code, QString(), true));
    EXPECT_EQ(stored("MASTER_JCM_R3", "PBTOUT"), 1);
    // Now the cost code file, record type 3, is the refused one. The status stays at the 1 written
    // just before.
    session.refusedRecordTypes = { 3 };
    EXPECT_FALSE(module->SetBoughtOut(job, QString(), code, QString(), false));
    // last() is used because the list still holds the category message from the earlier failure.
    EXPECT_EQ(shown.last(), QStringLiteral("Could not update Boughtout status Cost Code."));
    EXPECT_EQ(stored("MASTER_JCM_R3", "PBTOUT"), 1);
    // The write must leave the cost code table filtered, also when it was rolled back.
    EXPECT_TRUE(module->costcodes.Filtered());
    expectPlainAndReleased();
}

} // namespace
