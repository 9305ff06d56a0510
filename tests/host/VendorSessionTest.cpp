/*
 * Exercises the vendor session that hands out owner names for ledger files, and the naming rules
 * beneath it. The session tests follow one path: begin a session with a vendor id, open a data
 * file by its path, then acquire an owner name for a mode and a record type. They check that names
 * repeat across sessions, differ between ledgers and record types, and are refused when a step is
 * missing or an argument is out of range. The last test takes the path parsing and name derivation
 * on their own, without an installation.
 */
#include "host/StandInVendorSession.h"

#include <QDir>

#include <gtest/gtest.h>

#include "host/OwnerNames.h"
#include "platform/core/Errors.h"
#include "tests/host/SampleHost.h"

namespace {

class VendorSessionTest : public ::testing::Test {
protected:
    SampleInstallation host
        = samplehost::create(samplehost::options({ QStringLiteral("JCM"), QStringLiteral("BLS") }));
    // Has to stay declared below host: members are initialised in declaration order, and this one
    // reads host.companyFolder.
    QString jobCostFile = host.companyFolder + QStringLiteral("/Master.JCM");
};

TEST_F(VendorSessionTest, RegisteredVendorGetsTheOwnerNameOfEachRecordType)
{
    std::unique_ptr<VendorSession> session = createVendorSession();
    // The id is accepted in lower case here and as the installation spells it further down.
    ASSERT_TRUE(session->BeginSession(host.vendorApplicationId.toLower()));
    std::unique_ptr<VendorDataFile> file = session->openDataFile(jobCostFile);
    const QString r1 = file->AcquireOwnerName(QStringLiteral("r"), 1);
    const QString r12 = file->AcquireOwnerName(QStringLiteral("R"), 12);
    EXPECT_EQ(r1.size(), 24);
    EXPECT_NE(r1, r12);
    // Derives the expected name straight from the installation's key. The folder is spelt
    // master_JCM although the file was opened as Master.JCM, so case must not matter.
    EXPECT_EQ(r12,
        OwnerNames::ownerName(HostInstallation(host.systemFolder).ownerNameKey(),
            QStringLiteral("master_JCM"), QStringLiteral("JCM_r12.MKD")));
    file->ReleaseOwnerName();
    file->ReleaseOwnerName();
    // Another session, another object: the same name for the same file and record type.
    std::unique_ptr<VendorSession> again = createVendorSession();
    again->BeginSession(host.vendorApplicationId);
    EXPECT_EQ(again->openDataFile(host.companyFolder + QStringLiteral("/master.jcm"))
                  ->AcquireOwnerName(QStringLiteral("r"), 1),
        r1);
    // Other ledgers differ.
    EXPECT_NE(again->openDataFile(host.companyFolder + QStringLiteral("/standard.BLS"))
                  ->AcquireOwnerName(QStringLiteral("r"), 1),
        r1);
    // Closing twice has to be harmless, and a closed file gives no more names.
    file->close();
    file->close();
    EXPECT_THROW(file->AcquireOwnerName(QStringLiteral("r"), 1), Exception);
}

TEST_F(VendorSessionTest, NoOwnerNameWithoutARegisteredVendor)
{
    StandInVendorSession notBegun;
    EXPECT_THROW(notBegun.openDataFile(jobCostFile)->AcquireOwnerName(QStringLiteral("r"), 1), Exception);

    StandInVendorSession stranger;
    // An unknown id is reported by the return value, not by an exception; the refusal comes later
    // in the chain.
    EXPECT_FALSE(stranger.BeginSession(QStringLiteral("00000000-0000-0000-0000-000000000000")));
    EXPECT_THROW(stranger.openDataFile(jobCostFile)->AcquireOwnerName(QStringLiteral("r"), 1), Exception);
}

TEST_F(VendorSessionTest, RefusedRequests)
{
    StandInVendorSession session;
    ASSERT_TRUE(session.BeginSession(host.vendorApplicationId));
    // In turn: a folder without a file, a name without an extension, an extension with a dash, and
    // an empty path. Opening alone must throw.
    for (const QString& path : QStringList { host.companyFolder + QStringLiteral("/"),
             host.companyFolder + QStringLiteral("/Master"),
             host.companyFolder + QStringLiteral("/Master.J-M"), QString() })
        EXPECT_THROW(session.openDataFile(path), Exception) << path.toStdString();

    // Opened outside the expectations, so the throws below can only come from the acquire call.
    std::unique_ptr<VendorDataFile> file = session.openDataFile(jobCostFile);
    EXPECT_THROW(file->AcquireOwnerName(QStringLiteral("w"), 1), Exception);
    EXPECT_THROW(file->AcquireOwnerName(QStringLiteral("r"), 0), Exception);
    EXPECT_THROW(file->AcquireOwnerName(QStringLiteral("r"), 100), Exception);
    // A ledger that does not exist has no owner names.
    EXPECT_THROW(session.openDataFile(host.companyFolder + QStringLiteral("/Master.XYZ"))
                     ->AcquireOwnerName(QStringLiteral("r"), 1),
        Exception);
}

TEST(OwnerNamesTest, DataFilesNameTheirLedgerFolders)
{
    // Record type 4 is passed for each row. The second row shows that the folder keeps the case of
    // the file name while the record file takes the ledger in capitals; the third turns
    // backslashes into slashes.
    const struct {
        const char* path;
        const char* base;
        const char* folder;
        const char* recordFile;
    } cases[] = {
        { "/c/Master.JCM", "/c/", "Master_JCM", "JCM_r4.MKD" },
        { "/c/new.api", "/c/", "new_api", "API_r4.MKD" },
        { "C:\\co\\standard.BLS", "C:/co/", "standard_BLS", "BLS_r4.MKD" },
    };
    for (const auto& c : cases) {
        const std::optional<OwnerNames::HostDataFile> file
            = OwnerNames::parseDataFile(QString::fromLatin1(c.path));
        // Fatal on purpose: the lines below dereference the optional.
        ASSERT_TRUE(file.has_value()) << c.path;
        EXPECT_EQ(file->base, QString::fromLatin1(c.base));
        EXPECT_EQ(file->folderName, QString::fromLatin1(c.folder));
        EXPECT_EQ(file->recordFile(4), QString::fromLatin1(c.recordFile));
    }
    // The name does not depend on the case the folder is spelt in.
    EXPECT_EQ(OwnerNames::ownerName(
                  "key-0123456789abcdef", QStringLiteral("Master_JCM"), QStringLiteral("JCM_r3.MKD")),
        OwnerNames::ownerName(
            "key-0123456789abcdef", QStringLiteral("master_jcm"), QStringLiteral("jcm_R3.mkd")));
}

}
