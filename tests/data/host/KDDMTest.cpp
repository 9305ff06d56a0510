// The host bridge on the host stand-in's sample company: the real core
// library loaded by path and the stand-in vendor session.

#include "data/host/KDDM.h"

#include <gtest/gtest.h>

#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "host/StandInVendorSession.h"
#include "host/sample/SampleInstallation.h"
#include "platform/settings/Registry.h"
#include "tables/TableDefinitions.h"
#include "tests/support/TestSupport.h"

namespace {

const QString DemoCredential = QStringLiteral("Tr0wel&Level");

class HostBridgeOnSample : public ::testing::Test {
protected:
    SampleInstallation install(bool security = true, const QStringList& missing = {})
    {
        InstallTableDefinitions();
        SampleInstallationOptions o;
        o.root = testsupport::freshDir(QStringLiteral("host"));
        o.company.demoCredential = DemoCredential;
        o.company.viewerCredential = QStringLiteral("viewer-pass");
        o.company.security = security;
        o.company.missingLedgers = missing;
        o.emptyDataTemplate = false;
        return SampleInstallation::create(o);
    }

    std::unique_ptr<TKQ> bridge(const SampleInstallation& sample, const QString& user, const QString& credential)
    {
        HostBridgeSetup setup;
        setup.hostLibraryPath = QStringLiteral(KQXCORE_PATH);
        setup.vendorApplicationId = sample.vendorApplicationId;
        setup.dataRoot = sample.companyFolder;
        setup.companyFolder = sample.companyFolder + QLatin1Char('/');
        setup.hostUserId = user;
        setup.userCredential = credential;
        setup.userId = user;
        setup.showError = [this](const QString& m) { shown << m; };
        setup.requestEnd = [this] { endRequested = true; };
        return std::make_unique<TKQ>(setup, std::make_unique<StandInVendorSession>());
    }

    QStringList shown;
    bool endRequested = false;
};

bool rights() { return MayAddVendors && MayEnterAPInvoices && MayAddJobs && MayAddExtras && MayAddCostCodes; }
bool noRights() { return !MayAddVendors && !MayEnterAPInvoices && !MayAddJobs && !MayAddExtras && !MayAddCostCodes; }

TEST_F(HostBridgeOnSample, CreationReadsCompanyFormatsAndLedgers)
{
    const SampleInstallation sample = install(true, {QStringLiteral("APM"), QStringLiteral("BLI"),
        QStringLiteral("BLS"), QStringLiteral("EQS"), QStringLiteral("TXM"), QStringLiteral("ABM")});
    APLedgerMissing = false;
    auto kq = bridge(sample, QStringLiteral("DEMO"), DemoCredential);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(endRequested);
    EXPECT_EQ(KQ, kq.get());
    EXPECT_EQ(CompanyName, QStringLiteral("Harbour Ridge Builders Inc."));
    EXPECT_TRUE(rights());
    EXPECT_TRUE(APLedgerMissing);
    EXPECT_TRUE(JCPresent);
    EXPECT_EQ(CodeMasks.JobEditMask, QStringLiteral("AAAAAA\\-AAAA;0;_"));
    EXPECT_EQ(CodeMasks.CostCodeEditMask, QStringLiteral("AAAAAAA\\-AA\\-AAA;0;_"));
    EXPECT_EQ(CodeMasks.JobCodeMinLength, 5);
    EXPECT_EQ(JobTerm, QStringLiteral("Job"));
    EXPECT_EQ(KQJCDM->JOBS1.FieldByName(QStringLiteral("JOB")).EditMask(), CodeMasks.JobEditMask);

    TRegistry aliases;
    EXPECT_TRUE(aliases.KeyExists(QStringLiteral("\\SOFTWARE\\Titan\\Btrieve\\Aliases\\JCM")));
    EXPECT_FALSE(aliases.KeyExists(QStringLiteral("\\SOFTWARE\\Titan\\Btrieve\\Aliases\\APM")));
}

TEST_F(HostBridgeOnSample, RightsComeFromTheHostEvenWithoutCredential)
{
    const SampleInstallation sample = install(true, {QStringLiteral("APM"), QStringLiteral("BLI"),
        QStringLiteral("BLS"), QStringLiteral("EQM"), QStringLiteral("EQS"), QStringLiteral("GLM"),
        QStringLiteral("TXM"), QStringLiteral("ABM")});
    // A wrong (empty) credential: the host refuses the user; nothing is granted.
    auto refused = bridge(sample, QStringLiteral("DEMO"), QString());
    EXPECT_EQ(shown.value(0), QStringLiteral("Could not retrieve Company details from KQMain"));
    EXPECT_TRUE(noRights());
    refused.reset();

    auto viewer = bridge(sample, QStringLiteral("VIEWER"), QStringLiteral("viewer-pass"));
    EXPECT_TRUE(noRights());
}

TEST_F(HostBridgeOnSample, WithSecurityOffTheHostAllowsEverything)
{
    const SampleInstallation sample = install(false, {QStringLiteral("APM"), QStringLiteral("BLI"),
        QStringLiteral("BLS"), QStringLiteral("EQM"), QStringLiteral("EQS"), QStringLiteral("GLM"),
        QStringLiteral("TXM"), QStringLiteral("ABM")});
    auto kq = bridge(sample, QStringLiteral("ANYONE"), QString());
    EXPECT_TRUE(rights());
}

TEST_F(HostBridgeOnSample, JobCostWritesNeedTheHostsOwnerNames)
{
    const SampleInstallation sample = install(true, {QStringLiteral("APM"), QStringLiteral("BLI"),
        QStringLiteral("BLS"), QStringLiteral("EQM"), QStringLiteral("EQS"), QStringLiteral("GLM"),
        QStringLiteral("TXM"), QStringLiteral("ABM")});
    auto kq = bridge(sample, QStringLiteral("DEMO"), DemoCredential);
    KQJCDM->JOBS1.Open();
    const QString job = KQJCDM->JOBS1.FieldByName(QStringLiteral("JOB")).AsString();
    // Without the owner name the host file is read-only.
    EXPECT_FALSE(KQJCDM->EXTRAS.CanModify());
    EXPECT_TRUE(KQJCDM->AppendExtra(job, QStringLiteral("77"), QStringLiteral("Annex")));
    EXPECT_EQ(KQJCDM->ExtraExists(job, QStringLiteral("77")), 1);
    EXPECT_FALSE(KQJCDM->EXTRAS.TableName().contains(QLatin1String("Owner"), Qt::CaseInsensitive));
}

} // namespace
