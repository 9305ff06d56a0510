// The host bridge on the host stand-in's sample company: the real core
// library loaded by path and the stand-in vendor session.

#include "data/host/KDDM.h"

#include <functional>

#include <gtest/gtest.h>

#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/UKQTXDM.h"
#include "platform/core/Errors.h"
#include "platform/settings/Registry.h"
#include "tests/data/host/SampleBridge.h"

namespace {

// Needs all five flags at once. It is not the opposite of noRights(): when only some flags are set
// both return false, so a partial grant fails whichever of the two a test expects.
bool rights() { return MayAddVendors && MayEnterAPInvoices && MayAddJobs && MayAddExtras && MayAddCostCodes; }
bool noRights() { return !MayAddVendors && !MayEnterAPInvoices && !MayAddJobs && !MayAddExtras && !MayAddCostCodes; }

// The list passed to install() names the ledgers to leave out. JCM and GLM are not in it, so job
// cost and the general ledger stay available while payables is absent. The missing payables ledger
// must raise a flag, not an error message or an end request.
TEST_F(HostBridgeOnSample, CreationReadsCompanyFormatsAndLedgers)
{
    const SampleInstallation sample = install(true, {QStringLiteral("APM"), QStringLiteral("BLI"),
        QStringLiteral("BLS"), QStringLiteral("EQS"), QStringLiteral("TXM"), QStringLiteral("ABM")});
    // Cleared first, so that the true value expected further down can only have been set while
    // this bridge was created.
    APLedgerMissing = false;
    auto kq = bridge(sample, QStringLiteral("DEMO"), DemoCredential);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(endRequested);
    // Creation publishes the bridge through the global KQ, which must point at the object the
    // caller owns.
    EXPECT_EQ(KQ, kq.get());
    EXPECT_EQ(CompanyName, QStringLiteral("Harbour Ridge Builders Inc."));
    EXPECT_TRUE(rights());
    EXPECT_TRUE(APLedgerMissing);
    EXPECT_TRUE(JCPresent);
    // The doubled backslash is one backslash in the string, and it makes the hyphen after it a
    // literal. A job code is therefore six positions, a hyphen and four positions.
    EXPECT_EQ(CodeMasks.JobEditMask, QStringLiteral("AAAAAA\\-AAAA;0;_"));
    EXPECT_EQ(CodeMasks.CostCodeEditMask, QStringLiteral("AAAAAAA\\-AA\\-AAA;0;_"));
    EXPECT_EQ(CodeMasks.JobCodeMinLength, 5);
    EXPECT_EQ(JobTerm, QStringLiteral("Job"));
    // The mask must also reach the field of the job table, because the global string alone does
    // not change how that field is edited.
    EXPECT_EQ(KQJCDM->JOBS1.FieldByName(QStringLiteral("JOB")).EditMask(), CodeMasks.JobEditMask);

    TRegistry aliases;
    // An alias is expected for JCM, which was installed, and none for APM, which was left out.
    EXPECT_TRUE(aliases.KeyExists(QStringLiteral("\\SOFTWARE\\Titan\\Btrieve\\Aliases\\JCM")));
    EXPECT_FALSE(aliases.KeyExists(QStringLiteral("\\SOFTWARE\\Titan\\Btrieve\\Aliases\\APM")));
}

// Two ways to end up without rights: a user whose credential is refused, and VIEWER, who gives the
// credential install() sets up and still gets none of the five flags.
TEST_F(HostBridgeOnSample, RightsComeFromTheHostEvenWithoutCredential)
{
    const SampleInstallation sample = install(true, {QStringLiteral("APM"), QStringLiteral("BLI"),
        QStringLiteral("BLS"), QStringLiteral("EQM"), QStringLiteral("EQS"), QStringLiteral("GLM"),
        QStringLiteral("TXM"), QStringLiteral("ABM")});
    // A wrong (empty) credential: the host refuses the user; nothing is granted.
    auto refused = bridge(sample, QStringLiteral("DEMO"), QString());
    // value(0) gives an empty string when nothing was shown, so a missing message fails this
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(shown.value(0), QStringLiteral("Could not retrieve Company details from KQMain"));
    EXPECT_TRUE(noRights());
    // Destroys the first bridge before the second is built, so the two never exist side by side
    // while sharing the globals.
    refused.reset();

    auto viewer = bridge(sample, QStringLiteral("VIEWER"), QStringLiteral("viewer-pass"));
    EXPECT_TRUE(noRights());
}

// A company folder the system refuses is named with the system's reason
// under the message, and the start ends.
TEST_F(HostBridgeOnSample, MissingCompanyFolderIsNamedWithTheReason)
{
    SampleInstallation sample = install(true, { QStringLiteral("BLI"), QStringLiteral("BLS") });
    // The folder is changed after install() has created the company, so the bridge is given a path
    // that does not exist. This is why the sample is not const here.
    sample.companyFolder += QStringLiteral("-moved");
    auto kq = demoBridge(sample);
    ASSERT_FALSE(shown.isEmpty());
    // The slash after the folder comes from bridge(), which appends one to companyFolder. The
    // system's reason follows on a line of its own.
    EXPECT_EQ(shown.value(0),
        QStringLiteral("Could not retrieve Company details from KQMain\n") + sample.companyFolder
            + QStringLiteral("/\nNo such file or directory"));
    EXPECT_TRUE(endRequested);
}

TEST_F(HostBridgeOnSample, MissingGeneralLedgerLeavesTheRestUsable)
{
    const SampleInstallation sample = install(true, {QStringLiteral("GLM")});
    // Reset so that the flag must be raised by this start and cannot be left over from an earlier
    // test.
    GLLedgerMissing = false;
    auto kq = demoBridge(sample);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(endRequested);
    EXPECT_TRUE(GLLedgerMissing);
    EXPECT_FALSE(GLPresent);
    EXPECT_EQ(SuspenseAccount, QString());
    // The control values after the general ledger were still read.
    EXPECT_TRUE(JCPresent);
    EXPECT_EQ(JCAccountSource, 5);
    // The start leaves the payables' tax control unread, so this call is what reads it. It must
    // succeed although the general ledger is absent.
    EXPECT_EQ(APDefaultTaxGroup(), QStringLiteral("ORT"));
}

// The start does not use the payables' tax control: a payables ledger that
// cannot be opened lets the start go on and is reported to each caller in
// turn, the read staying owed rather than leaving values nobody read.
TEST_F(HostBridgeOnSample, PayablesTaxControlIsReadByItsFirstCaller)
{
    const SampleInstallation sample = install(true, {QStringLiteral("APM")});
    auto kq = demoBridge(sample);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(endRequested);
    // The setter is among the callers because it too depends on the values having been read:
    // setting the flag must fail just as reading it does. The casts only discard the results.
    const std::function<void()> callers[] = { [] { (void)TaxInUse(); }, [] { (void)APTaxUse(); },
        [] { (void)APDefaultTaxGroup(); }, [] { SetTaxInUse(false); } };
    // The order matters less than the repetition. The second, third and fourth caller must fail
    // like the first, which shows that one failed read is not remembered as done.
    for (const auto& call : callers) {
        try {
            call();
            // Reached only when the call did not throw. ADD_FAILURE does not leave the loop, so
            // the remaining callers are still tried.
            ADD_FAILURE() << "a tax control nobody could read was used";
        } catch (const Exception& e) {
            // Only the beginning is compared, up to and including the last line break. The text
            // after it is left open.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Could not open the accounting Tables. Please check "
                                                              "your network settings and\naccounting file security "
                                                              "settings.\n")))
                << e.message().toStdString();
        }
    }
}

// With security off neither the user id nor the credential matters: ANYONE has no credential set
// up by install() and passes an empty one, yet receives all five flags.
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
    // Opening the table places it on its first record, so the test uses whichever job the sample
    // lists first and does not depend on a fixed job number.
    const QString job = KQJCDM->JOBS1.FieldByName(QStringLiteral("JOB")).AsString();
    // Without the owner name the host file is read-only.
    EXPECT_FALSE(KQJCDM->EXTRAS.CanModify());
    // The append succeeds although the table was not modifiable a moment before, so the module
    // takes the owner name for the write itself. ExtraExists then answers 1, its value for a
    // record that is found.
    EXPECT_TRUE(KQJCDM->AppendExtra(job, QStringLiteral("77"), QStringLiteral("Annex")));
    EXPECT_EQ(KQJCDM->ExtraExists(job, QStringLiteral("77")), 1);
    // After the write the table must be back under its plain name. If the owner name stayed in it,
    // later use of the table would keep write access.
    EXPECT_FALSE(KQJCDM->EXTRAS.TableName().contains(QLatin1String("Owner"), Qt::CaseInsensitive));
}

TEST_F(HostBridgeOnSample, LedgerModulesReadTheSampleLedgers)
{
    // No ledger is left out here, so the payables, tax and general ledger values can all be
    // compared with the sample data.
    const SampleInstallation sample = install();
    auto kq = bridge(sample, QStringLiteral("DEMO"), DemoCredential);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(TaxInUse());
    EXPECT_EQ(APTaxUse(), 2);
    EXPECT_EQ(APDefaultTaxGroup(), QStringLiteral("ORT"));
    ASSERT_NE(KQAPDM, nullptr);
    TKQAPDM& ap = *KQAPDM;
    // Numeric vendor codes go through FormatVendor to get the form of the stored key, while letter
    // codes such as ACME are passed as they are.
    const QString v200 = FormatVendor(QStringLiteral("200"));
    const QString v310 = FormatVendor(QStringLiteral("310"));

    // The invoice number is formatted by RightJustifyCode15 (digits justified, others kept).
    EXPECT_TRUE(ap.HostInvoiceExists(v200, QStringLiteral("4471")));
    EXPECT_FALSE(ap.HostInvoiceExists(v200, QStringLiteral("4472")));
    EXPECT_TRUE(ap.HostInvoiceExists(QStringLiteral("ACME"), QStringLiteral("A-20931")));
    EXPECT_TRUE(ap.HostInvoiceExists(v200, QStringLiteral("4471"))); // the range was cancelled

    const struct {
        QString vendor, sendVia, email;
    } cases[] = {
        {v200, QStringLiteral("E-Mail"), QStringLiteral("orders@cascade-readymix.example")},
        {v310, QStringLiteral("Fax"), QStringLiteral("estimating@nwsteel.example")},
        {QStringLiteral("PACELEC"), QStringLiteral("Print"), QString()},
        {QStringLiteral("acme"), QString(), QString()}, // case matters
        {FormatVendor(QStringLiteral("900")), QString(), QString()}, // no address-book company
        {QStringLiteral("NOSUCH"), QString(), QString()},
    };
    // Both lookups run for each vendor. An unknown vendor or one without an address-book company
    // must give empty strings, not an error.
    for (const auto& c : cases) {
        EXPECT_EQ(ap.VendorSendVia(c.vendor), c.sendVia) << c.vendor.toStdString();
        EXPECT_EQ(ap.VendorEmail(c.vendor), c.email) << c.vendor.toStdString();
    }

    // The in-memory vendor list, in vendor order.
    ap.suppliers.Open();
    // Tied to the sample data: another vendor there changes the count, and one that sorts before
    // 200 changes the first record.
    EXPECT_EQ(ap.suppliers.RecordCount(), 6);
    EXPECT_EQ(ap.suppliers.FieldByName(QStringLiteral("VENDOR")).AsString(), v200);

    // The lookup in the other direction, from address-book company to vendor. A company id without
    // a match gives an empty code.
    EXPECT_EQ(ap.VendorByCompanyId(QStringLiteral("AB-ACME")), QStringLiteral("ACME"));
    EXPECT_EQ(ap.VendorByCompanyId(QStringLiteral("AB-CITY")), QString());
    EXPECT_EQ(ap.VendorEmail(QStringLiteral("ACME")), QStringLiteral("sales@acmelumber.example"));

    // The second argument is the fallback for an unknown vendor only. NOSUCH returns "keep", but
    // PACELEC, a vendor on file without a default cost code, returns an empty string.
    EXPECT_EQ(ap.VendorDefaultCategory(QStringLiteral("ACME"), QStringLiteral("keep")), QStringLiteral("MAT"));
    EXPECT_EQ(ap.VendorDefaultCategory(QStringLiteral("NOSUCH"), QStringLiteral("keep")), QStringLiteral("keep"));
    EXPECT_EQ(ap.VendorDefaultCostCode(QStringLiteral("PACELEC"), QStringLiteral("keep")), QString());
    EXPECT_EQ(ap.VendorDefaultCostCode(QStringLiteral("NOSUCH"), QStringLiteral("keep")), QStringLiteral("keep"));

    // The general ledger: the first prefix of the deepest level in use (B here) and the suspense account.
    EXPECT_EQ(DefaultGLPrefix.trimmed(), QStringLiteral("0110"));
    EXPECT_TRUE(SuspenseAccount.contains(QLatin1String("99999"))) << SuspenseAccount.toStdString();

    ASSERT_NE(KQTXDM, nullptr);
    KQTXDM->TAXGROUPS.Open();
    // Checks the flag against its source: tax counts as in use exactly when the tax group table
    // has records.
    EXPECT_EQ(TaxInUse(), !KQTXDM->TAXGROUPS.IsEmpty());
}

} // namespace
