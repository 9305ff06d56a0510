/*
 * Tests the steps that read the host's set-up through its core library: loading it, reading
 * company, folders and code sections, asking for rights, and writing ledger aliases. Most tests
 * make settings through FakeHostLibrary and then read them through a HostLibrary on the same file;
 * both reach the one loaded copy, so they share its settings. The fake is constructed first
 * because that clears what earlier tests left. Many results land in globals, which the tests check
 * after the call.
 */
#include "data/host/HostBridgeSteps.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "tests/data/host/FakeHostLibrary.h"
#include "tests/support/TestSupport.h"
#include "data/host/KQDll.h"
#include "data/host/KQGlobals.h"
#include "platform/core/Errors.h"
#include "platform/db/Alias.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/settings/Registry.h"

namespace {

// Ends in a backslash so that a ledger code can be appended directly to name its key.
const QString AliasKey = QStringLiteral("\\SOFTWARE\\Titan\\Btrieve\\Aliases\\");

// Needs both the key and its PhysicalName value; a key without the value does not count as an
// alias.
bool aliasExists(const QString& code)
{
    TRegistry reg;
    return reg.OpenKeyReadOnly(AliasKey + code) && reg.ValueExists(QStringLiteral("PhysicalName"));
}

QString aliasFolder(const QString& code)
{
    TRegistry reg;
    reg.OpenKeyReadOnly(AliasKey + code);
    return reg.ReadString(QStringLiteral("PhysicalName"));
}

TEST(HostLibrary, RefusesALibraryWithoutTheHostFunctions)
{
    EXPECT_THROW(HostLibrary(QStringLiteral("/nonexistent/libkqxcore.so")), Exception);
}

// A library that cannot be loaded is named as it was looked for, with the
// system's reason, each on a line of its own.
TEST(HostLibrary, RefusalNamesTheFileAndTheReason)
{
    const QString notALibrary
        = testsupport::freshDir(QStringLiteral("host")) + QStringLiteral("/libkqxcore.so");
    QFile text(notALibrary);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a library");
    text.close();
    // Gives the lines of the refusal, or an empty list if the library loads after all, so that the
    // comparisons below fail instead of the exception going unseen.
    const auto linesOf = [](const QString& path) {
        try {
            HostLibrary library(path);
        } catch (const Exception& e) {
            return e.message().split(QLatin1Char('\n'));
        }
        return QStringList();
    };
    const QStringList missing = linesOf(QStringLiteral("/nonexistent/libkqxcore.so"));
    // Only the first three lines are fixed; anything after them is not checked.
    EXPECT_EQ(missing.mid(0, 3),
        (QStringList { QStringLiteral("Could not load the host core library:"),
            QStringLiteral("/nonexistent/libkqxcore.so"), QStringLiteral("No such file or directory") }));
    const QStringList broken = linesOf(notALibrary);
    // Fatal, because at() must not be called past the end of the list.
    ASSERT_GE(broken.size(), 3);
    EXPECT_EQ(broken.at(1), notALibrary);
    EXPECT_FALSE(broken.at(2).isEmpty());
    // QLibrary may also try a name with "lib" put in front, which would turn this one into
    // liblibkqxcore.so. The reason has to concern the file as it was named.
    EXPECT_FALSE(broken.at(2).contains(QStringLiteral("liblib")));
}

TEST(HostLibrary, ReadsCompanyFoldersAndSections)
{
    FakeHostLibrary fake;
    HostLibrary host(FakeHostLibrary::path());
    HostCompanyDetails company;
    // Without a "company" setting the fake returns a non-zero status, which must come back as
    // false.
    EXPECT_FALSE(host.ReadHostCompany(company));
    fake.set(QStringLiteral("company"), QStringLiteral("Harbour Ridge Builders Inc. and a name too long"));
    ASSERT_TRUE(host.ReadHostCompany(company));
    // The name field is 34 bytes wide, so the cut falls just after "and a", and the blank at the
    // end is kept.
    EXPECT_EQ(company.name, QStringLiteral("Harbour Ridge Builders Inc. and a "));
    EXPECT_EQ(company.city, QStringLiteral("Springdale"));

    EXPECT_EQ(host.HostFileDefinition(QStringLiteral("PRN")), QStringLiteral("default"));
    // The fake now reports success with an empty folder, where before it reported failure; both
    // have to read as "default".
    fake.set(QStringLiteral("file.PRN"), QString());
    EXPECT_EQ(host.HostFileDefinition(QStringLiteral("PRN")), QStringLiteral("default"));
    fake.set(QStringLiteral("file.PRN"), QStringLiteral("/data/print/"));
    EXPECT_EQ(host.HostFileDefinition(QStringLiteral("PRN")), QStringLiteral("/data/print/"));
    // JCM has no folder set, so its definition is "default", and the ledger's base is the company
    // folder passed in.
    EXPECT_EQ(LedgerBaseFolder(host, QStringLiteral("JCM"), QStringLiteral("/co/")), QStringLiteral("/co/"));

    fake.set(QStringLiteral("section.16.2"), QStringLiteral("Project|3|.|0"));
    const HostSectionRecord item = host.HostSectionItemOf(16, 2);
    EXPECT_EQ(item.text, QStringLiteral("Project"));
    EXPECT_EQ(item.segmentLength, 3);
    EXPECT_EQ(item.separator, QStringLiteral("."));
    // Item 3 was never set, so the fake refuses it, and the record comes back with an empty
    // separator.
    EXPECT_EQ(host.HostSectionItemOf(16, 3).separator, QString());
}

TEST(HostBridge, RightsAreAlwaysAskedOfTheHost)
{
    FakeHostLibrary fake;
    HostLibrary host(FakeHostLibrary::path());
    fake.set(QStringLiteral("deny.AP.4100"), QStringLiteral("1"));
    fake.set(QStringLiteral("deny.JC.4020"), QStringLiteral("1"));
    // No credential: the host still decides.
    ASSERT_TRUE(host.InitHostLibrary(QStringLiteral("/co/"), QStringLiteral("DEMO"), QString()));
    ReadHostRights(host);
    // One question for each of the five flags below. The fake's constructor set the count to 0,
    // and initializing the library does not add to it.
    EXPECT_EQ(fake.optionQuestions(), 5);
    // The refusal of AP 4100 clears this flag, and that of JC 4020 clears MayAddExtras; the other
    // three stay granted.
    EXPECT_FALSE(MayAddVendors);
    EXPECT_TRUE(MayEnterAPInvoices);
    EXPECT_TRUE(MayAddJobs);
    EXPECT_FALSE(MayAddExtras);
    EXPECT_TRUE(MayAddCostCodes);
}

TEST(HostBridge, CodeFormatsAndTermsFromTheSections)
{
    FakeHostLibrary fake;
    HostLibrary host(FakeHostLibrary::path());
    // Each value reads text, length, separator, upper. Items left out, such as 9.2 and 9.3, are
    // refused by the fake and test the fallbacks.
    const std::pair<const char*, const char*> sections[] = {
        { "section.16.0", "JOB|0||1" },
        { "section.16.1", "Year|3|-|0" },
        { "section.16.2", "Project|3|.|0" },
        { "section.16.3", "Task|4||0" },
        { "section.18.0", "COST CODE|0||0" },
        { "section.18.1", "|0||0" },
        { "section.12.0", "|0||1" },
        { "section.21.0", "CO|0||0" },
        { "section.9.1", "Div|2|-|0" },
        { "section.9.4", "Base|4|.|0" },
        { "section.103.0", "Insurance|0||0" },
    };
    for (const auto& [key, value] : sections)
        fake.set(QString::fromLatin1(key), QString::fromLatin1(value));

    const HostCodeFormats formats = ReadHostCodeFormats(host);
    EXPECT_TRUE(formats.jobUpper);
    EXPECT_TRUE(formats.categoryUpper);
    EXPECT_FALSE(formats.costCodeUpper);
    EXPECT_EQ(formats.job.lengths, QList<int>({ 3, 3, 4 }));
    // The lengths 3, 3, 4 give three runs of A, with the separators of items 1 and 2 between them,
    // each escaped by a backslash.
    EXPECT_EQ(BuildCodeMasks(formats).JobEditMask, QStringLiteral("AAA\\-AAA\\.AAAA;0;_"));
    // A first length of 0 stands for the whole width.
    EXPECT_EQ(formats.costCode.lengths, QList<int>({ 12, 0, 0, 0 }));
    // Equipment has no section set at all, and a refused item is treated like a first length of 0:
    // the whole width of 10 goes to the first part.
    EXPECT_EQ(formats.equipment.lengths, QList<int>({ 10, 0, 0 }));
    // Only items 1 and 4 of section 9 were set, so the levels between them and the last part have
    // length 0.
    EXPECT_EQ(formats.glAccount.lengths, QList<int>({ 2, 0, 0, 4, 0 }));
    EXPECT_EQ(formats.glAccount.separators.size(), 3);

    ReadHostTerms(host);
    // "JOB" becomes "Job" and "COST CODE" becomes "Cost code", whereas the short "CO" below keeps
    // its capitals.
    EXPECT_EQ(JobTerm, QStringLiteral("Job"));
    EXPECT_EQ(CostCodeTerm, QStringLiteral("Cost code"));
    // The section exists but its text is empty, so the built-in word is used, as it is for
    // equipment, which has no section.
    EXPECT_EQ(CategoryTerm, QStringLiteral("Category"));
    EXPECT_EQ(EquipmentTerm, QStringLiteral("Equipment"));
    EXPECT_EQ(ChangeOrderTerm, QStringLiteral("CO"));
    EXPECT_EQ(JCMiscLabel1, QStringLiteral("Insurance"));
    EXPECT_EQ(JCMiscLabel2, QStringLiteral("JC Misc Checklst 2"));
    EXPECT_EQ(VendorTypeNames.size(), 5);
    EXPECT_EQ(VendorTypeNames.at(3), QStringLiteral("Summary"));
}

TEST(HostBridge, AliasesOnlyForLedgersThatExist)
{
    FakeHostLibrary fake;
    HostLibrary host(FakeHostLibrary::path());
    const QString company = testsupport::freshDir(QStringLiteral("company")) + QLatin1Char('/');
    const QString jcBase = testsupport::freshDir(QStringLiteral("jc")) + QLatin1Char('/');
    // A ledger exists when its master folder is there. JCM gets one below its own base, GLM and
    // ABM below the company folder, and APM and EQM none.
    QDir().mkpath(jcBase + QStringLiteral("PVData/master_JCM"));
    QDir().mkpath(company + QStringLiteral("PVData/master_GLM"));
    QDir().mkpath(company + QStringLiteral("PVData/master_ABM"));
    fake.set(QStringLiteral("file.JCM"), jcBase);
    // Both flags start false, so the true value of APLedgerMissing below must come from the call.
    APLedgerMissing = false;
    GLLedgerMissing = false;

    WriteLedgerAliases(host, company);

    // Only JCM has a folder setting, so its alias leads to jcBase and not to the company folder.
    EXPECT_EQ(aliasFolder(QStringLiteral("JCM")), jcBase + QStringLiteral("PVData/master_JCM"));
    // "default" puts the ledger below the company folder.
    EXPECT_EQ(aliasFolder(QStringLiteral("GLM")), company + QStringLiteral("PVData/master_GLM"));
    EXPECT_EQ(aliasFolder(QStringLiteral("ABM")), company + QStringLiteral("PVData/master_ABM"));
    EXPECT_FALSE(aliasExists(QStringLiteral("APM")));
    EXPECT_FALSE(aliasExists(QStringLiteral("EQM")));
    EXPECT_TRUE(APLedgerMissing);
    EXPECT_FALSE(GLLedgerMissing);
    EXPECT_FALSE(SMPresent);
}

} // namespace
