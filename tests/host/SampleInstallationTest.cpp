/*
 * Builds sample host installations and checks them by reading them back through the table,
 * archive, registry and file layers. The expect helpers each take an installation, so a newly made
 * sample and a registered copy can go through the same checks. Tests that read host tables by
 * definition call InstallTableDefinitions() first. The remaining tests show what a host file
 * demands of a writer, what is left out with a ledger, how copies stay apart and which files reach
 * the report folder.
 */
#include "host/sample/SampleInstallation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "host/HostInstallation.h"
#include "host/VendorSession.h"
#include "host/sample/SampleLedgers.h"
#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/settings/Registry.h"
#include "platform/zip/Zip.h"
#include "tables/TableDefinitions.h"
#include "tables/TableMap.h"
#include "tests/host/SampleHost.h"
#include "tests/support/TemplateFolders.h"

#include <sys/stat.h>

namespace {

// Opens the table without an owner name, so it works for any reader. The folder is passed with a
// closing '/', while the database takes it without one.
int count(const SampleInstallation& host, const QString& definition)
{
    TtbDatabase database;
    database.SetDirectory(host.companyFolder);
    TtbTable table(&database);
    table.SetTableName(tables::hostTableName(host.companyFolder + u'/', definition));
    table.Open();
    return table.RecordCount();
}

void expectLedgerRecords(const SampleInstallation& host)
{
    // The expected counts come from the data the sample is made of, so a record added there needs
    // no change here. The installation must hold every ledger that files() lists, or opening its
    // table fails.
    for (const SampleFile& file : SampleLedgers::files())
        EXPECT_EQ(count(host, file.definition), static_cast<int>(file.records.size()))
            << file.definition.toStdString();

    // Read the way the system reads: full path and definition, no owner name.
    TtbDatabase database;
    database.SetDirectory(host.companyFolder);
    TtbTable jobs(&database);
    jobs.SetTableName(tables::hostTableName(host.companyFolder + u'/', QStringLiteral("MASTER_JCM_R1")));
    jobs.Open();
    // Ends the helper when the job is missing, because the fields read below belong to the record
    // this call moves to.
    ASSERT_TRUE(jobs.FindKey({ SampleLedgers::job(QStringLiteral("24-1001")) }));
    EXPECT_EQ(
        jobs.FieldByName(QStringLiteral("JDESC")).AsString(), QStringLiteral("Riverside Medical Office"));
    EXPECT_EQ(jobs.FieldByName(QStringLiteral("JEXTRAS")).AsInteger(), 2);
}

void expectDictionaryFiles(const SampleInstallation& host)
{
    const QString sm = host.companyFolder + QStringLiteral("/PVData/SMData");
    EXPECT_TRUE(DatabaseFolder::FileExists(sm, QStringLiteral("PARTS.DAT")));
    EXPECT_TRUE(DatabaseFolder::FileExists(sm, QStringLiteral("stockloc")));
    const QString em = host.companyFolder + QStringLiteral("/PVData/EMData");
    EXPECT_TRUE(DatabaseFolder::FileExists(em, QStringLiteral("file.ddf")));
    TtbDatabase database;
    database.SetDirectory(em);
    TtbTable workOrders(&database);
    // A plain table name in the database's own folder, unlike the ledger tables, which go through
    // hostTableName().
    workOrders.SetTableName(QStringLiteral("emwork"));
    workOrders.Open();
    EXPECT_EQ(workOrders.RecordCount(), 2);
}

// Only fits an installation made with the empty-data template and with data version 8.3.0, as
// WholeSample sets them; a copy made with the default options would fail here.
void expectDataFiles(const SampleInstallation& host)
{
    const QString unpacked = testsupport::freshDir(QStringLiteral("newdata"));
    // Unpacked into a folder of its own so that the installation stays as it was made. The 2
    // covers the two files looked for next.
    EXPECT_EQ(zip::extractAll(host.systemFolder + QStringLiteral("/MISC/QzEpdata.epd"), unpacked), 2);
    EXPECT_TRUE(DatabaseFolder::FileExists(unpacked, QStringLiteral("Control.dat")));
    EXPECT_TRUE(DatabaseFolder::FileExists(unpacked, QStringLiteral("USERCURR.DAT")));

    const QString data = host.companyFolder + QStringLiteral("/PVData/Qzdata");
    QFile version(data + QStringLiteral("/db.ver"));
    ASSERT_TRUE(version.open(QIODevice::ReadOnly));
    EXPECT_EQ(version.readLine().trimmed(), QByteArray("8.3.0"));
    TtbDatabase database;
    database.SetDirectory(data);
    TtbTable shipTo(&database);
    shipTo.SetTableName(QStringLiteral("APVSHIPTO"));
    shipTo.Open();
    EXPECT_EQ(shipTo.RecordCount(), 3);
    // The key has two parts, so the vendor alone would not single out the record.
    EXPECT_TRUE(shipTo.FindKey({ QStringLiteral("ACME"), QStringLiteral("YARD") }));
}

void expectInstallationFiles(const SampleInstallation& host)
{
    TRegistry reg(RegistryRoot::LocalMachine);
    // These values name a single installation. With several in one test, only the one created or
    // registered last can pass.
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Korrindale\\General")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("System Directory")), host.systemFolder);
    EXPECT_EQ(reg.ReadString(QStringLiteral("Shared Directory")), host.sharedFolder);
    EXPECT_TRUE(HostInstallation::isRegisteredVendor(host.vendorApplicationId));
    for (const char* file : { "KQ.INI", "KQVersion.txt", "Report", "Security/owner.key" })
        EXPECT_TRUE(QFileInfo::exists(host.systemFolder + u'/' + QString::fromLatin1(file))) << file;
    for (const char* file :
        { "KQ.Ctl", "Export", "Print", "PVData/master_JCM", "PVData/New_API", "PVData/master_ABM" })
        EXPECT_TRUE(QFileInfo::exists(host.companyFolder + u'/' + QString::fromLatin1(file))) << file;
}

// The whole sample at once (every ledger, the empty-data template and a data
// folder): making it takes seconds.
TEST(SampleInstallationTest, WholeSample)
{
    InstallTableDefinitions();
    // These are all nine codes samplehost::options() knows, so its list of missing ledgers stays
    // empty.
    SampleInstallationOptions options = samplehost::options({ QStringLiteral("APM"), QStringLiteral("BLI"),
        QStringLiteral("BLS"), QStringLiteral("EQM"), QStringLiteral("EQS"), QStringLiteral("GLM"),
        QStringLiteral("JCM"), QStringLiteral("TXM"), QStringLiteral("ABM") });
    // samplehost::options() turns the template off to save time, so it has to be turned on again
    // for expectDataFiles().
    options.emptyDataTemplate = true;
    options.dataVersion = QStringLiteral("8.3.0");
    const SampleInstallation host = SampleInstallation::create(options);
    expectLedgerRecords(host);
    expectDictionaryFiles(host);
    expectDataFiles(host);
    expectInstallationFiles(host);
}

// The record manager lets a program write a host file only under the owner
// name the vendor session gives it.
TEST(SampleInstallationTest, HostWritesNeedTheOwnerName)
{
    InstallTableDefinitions();
    const SampleInstallation host = samplehost::create(samplehost::options({ QStringLiteral("JCM") }));
    const QString extras = QStringLiteral("MASTER_JCM_R2");
    // Opens the database and table anew on each call, so the owner name from one attempt cannot
    // carry over into the next. When a step throws, Commit() is not reached.
    auto appendExtra = [&](const QString& owner, const QString& extra) {
        TtbDatabase database;
        database.SetDirectory(host.companyFolder);
        TransactionGuard transaction(database);
        TtbTable table(&database);
        table.SetTableName(tables::hostTableName(host.companyFolder + u'/', extras, owner));
        table.Open();
        table.Append();
        table.FieldByName(QStringLiteral("XJOB")).SetValue(SampleLedgers::job(QStringLiteral("24-1002")));
        table.FieldByName(QStringLiteral("EXTRA")).SetValue(extra);
        table.Post();
        table.Close();
        transaction.Commit();
    };
    const int before = count(host, extras);
    // Caught by hand because the status matters as well as the throw: writing without a name and
    // writing under a wrong one must fail differently.
    try {
        appendExtra(QString(), QStringLiteral("         7"));
        ADD_FAILURE() << "written without owner name";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.status(), BtrieveStatus::AccessDenied);
    }
    try {
        appendExtra(QStringLiteral("not-the-owner"), QStringLiteral("         7"));
        ADD_FAILURE() << "written under a wrong owner name";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.status(), BtrieveStatus::OwnerNameError);
    }
    // Neither attempt may have left a record. This also sets the base for the check of before + 1
    // further down.
    EXPECT_EQ(count(host, extras), before);

    std::unique_ptr<VendorSession> session = createVendorSession();
    // The session starts only under an application identifier that is registered, and creating the
    // sample registered this one.
    ASSERT_TRUE(session->BeginSession(host.vendorApplicationId));
    std::unique_ptr<VendorDataFile> file
        = session->openDataFile(host.companyFolder + QStringLiteral("/Master.JCM"));
    // The 2 asks for the name of record type 2, which is the table being written, MASTER_JCM_R2.
    // The name is used while the file still holds it and released after the write.
    appendExtra(file->AcquireOwnerName(QStringLiteral("r"), 2), QStringLiteral("         7"));
    file->ReleaseOwnerName();
    file->close();
    EXPECT_EQ(count(host, extras), before + 1);
    // Another record type's owner name does not open this file.
    EXPECT_THROW(appendExtra(session->openDataFile(host.companyFolder + QStringLiteral("/Master.JCM"))
                                 ->AcquireOwnerName(QStringLiteral("r"), 1),
                     QStringLiteral("         8")),
        EDatabaseError);
}

TEST(SampleInstallationVariantTest, MissingLedgerLeavesItsFoldersOut)
{
    const SampleInstallation host = samplehost::create(samplehost::options({ QStringLiteral("JCM") }));
    EXPECT_TRUE(QFileInfo::exists(host.companyFolder + QStringLiteral("/PVData/master_JCM")));
    EXPECT_FALSE(QFileInfo::exists(host.companyFolder + QStringLiteral("/PVData/master_APM")));
    // New_API goes with the APM ledger: it is absent here, yet there in the invoice tests, which
    // ask for APM alone.
    EXPECT_FALSE(QFileInfo::exists(host.companyFolder + QStringLiteral("/PVData/New_API")));
    // The archive is absent because samplehost::options() leaves the template out, not because of
    // the ledgers chosen.
    EXPECT_FALSE(QFileInfo::exists(host.systemFolder + QStringLiteral("/MISC/QzEpdata.epd")));
}

// Tests start from copies of an installation made once: a copy is registered
// where it lies under an identifier of its own, reads as the original, keeps
// its files' permissions and shares no file with another copy.
TEST(SampleInstallationVariantTest, ACopyIsRegisteredWhereItLiesAndOwnsItsFiles)
{
    InstallTableDefinitions();
    const auto make = [](const QString& folder) {
        SampleInstallationOptions options = samplehost::options({ QStringLiteral("APM"), QStringLiteral("BLI"),
            QStringLiteral("BLS"), QStringLiteral("EQM"), QStringLiteral("EQS"), QStringLiteral("GLM"),
            QStringLiteral("JCM"), QStringLiteral("TXM"), QStringLiteral("ABM") });
        // options() has already picked a fresh folder. It is replaced here because the template
        // has to be built where copyOfTemplate() wants it.
        options.root = folder;
        SampleInstallation::create(options);
    };
    const SampleInstallation first
        = SampleInstallation::registerCopy(testsupport::copyOfTemplate(QStringLiteral("whole-sample"), make));
    // Uses the same template name as the first copy, so make runs at most once for the pair and
    // the second is another copy of the same files.
    const SampleInstallation second
        = SampleInstallation::registerCopy(testsupport::copyOfTemplate(QStringLiteral("whole-sample"), make));
    EXPECT_NE(first.companyFolder, second.companyFolder);
    EXPECT_NE(first.vendorApplicationId, second.vendorApplicationId);
    // Checked on the second copy because it was registered last and the registry now names its
    // folders.
    expectInstallationFiles(second);
    expectLedgerRecords(second);

    // The mask keeps the permission bits and drops the file type. A path that cannot be read gives
    // 0, which matches neither value expected below.
    const auto mode = [](const QString& path) {
        struct stat status { };
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0U;
    };
    // Copying with default permissions would open the folder and the key in it to other users.
    EXPECT_EQ(mode(second.systemFolder + QStringLiteral("/Security")), 0700U);
    EXPECT_EQ(mode(second.systemFolder + QStringLiteral("/Security/owner.key")), 0600U);

    // If the two copies shared a folder, the file would now be gone from both.
    ASSERT_TRUE(QFile::remove(first.companyFolder + QStringLiteral("/KQ.Ctl")));
    EXPECT_TRUE(QFileInfo::exists(second.companyFolder + QStringLiteral("/KQ.Ctl")));
}

// A designs folder as the source tree has it: the designs beside the code
// that builds them into the program. Only the designs reach the report folder.
TEST(SampleInstallationVariantTest, ReportFolderGetsOnlyTheDesigns)
{
    const QString designs = testsupport::freshDir(QStringLiteral("designs"));
    for (const char* name :
        { "PO Purchase Order.crs", "IV Post to JC.crs", "Designs.cpp", "Designs.h", "CMakeLists.txt" }) {
        // Empty files are enough, since the choice is checked by name alone.
        QFile file(designs + u'/' + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name;
    }
    SampleInstallationOptions options = samplehost::options({ QStringLiteral("JCM") });
    options.designsFolder = designs;
    const SampleInstallation host = samplehost::create(options);
    // Sorted by name so that the comparison does not hang on the order the file system returns.
    const QStringList installed
        = QDir(host.systemFolder + QStringLiteral("/Report")).entryList(QDir::Files, QDir::Name);
    // Compares the whole listing, so a source file copied along fails the test just as a missing
    // design does.
    EXPECT_EQ(installed,
        (QStringList { QStringLiteral("IV Post to JC.crs"), QStringLiteral("PO Purchase Order.crs") }));
}

}
