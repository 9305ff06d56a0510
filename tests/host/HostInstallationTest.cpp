/*
 * Checks what an installation writes when it is created and how its settings are found again, then
 * how dates are parsed in the numbered styles. Settings lie in the system folder, in the company
 * folder and in the machine registry. Create has to run first, since it stores the date style and
 * the owner key that later calls read. The registry belongs to the machine and not to an object,
 * which is how fromRegistry finds an installation without being given a path.
 */
#include "host/HostInstallation.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/settings/IniFile.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(HostInstallationTest, CreateWritesTheSystemFolderAndTheMachineRegistry)
{
    const QString system = testsupport::freshDir(QStringLiteral("system"));
    const QString shared = testsupport::freshDir(QStringLiteral("shared"));
    // The constructor only takes the folders; it is create that writes to them and to the
    // registry.
    const HostInstallation created(system, shared);
    created.create(QStringLiteral("8.3.0"), 4);

    const std::optional<HostInstallation> found = HostInstallation::fromRegistry();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->systemFolder(), system);
    EXPECT_EQ(found->sharedFolder(), shared);

    QFile version(found->versionFilePath());
    ASSERT_TRUE(version.open(QIODevice::ReadOnly));
    EXPECT_EQ(version.readLine().trimmed(), QByteArray("8.3.0"));
    // The company folder is empty, so the style given to create is the answer.
    EXPECT_EQ(found->dateStyle(testsupport::freshDir()), 4);
    EXPECT_EQ(found->ownerNameKey().size(), 32);
    // The mask keeps just the read bits of group and others, and both must be off; the owner's own
    // bits do not affect the result.
    EXPECT_EQ(QFileInfo(system + QStringLiteral("/Security/owner.key")).permissions()
            & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
        QFileDevice::Permissions());
}

TEST(HostInstallationTest, DateStyleComesFromTheCompanyWhenPreferencesAreStoredThere)
{
    const QString system = testsupport::freshDir();
    const QString company = testsupport::freshDir();
    const HostInstallation installation(system);
    installation.create(QStringLiteral("8.3.0"), 4);
    // With the value 2 the date style is taken from the company folder instead of the system
    // folder.
    TIniFile(system + QStringLiteral("/KQ.INI"))
        .WriteInteger(QStringLiteral("General"), QStringLiteral("Preferences Storage"), 2);
    // The company has no settings yet, so the result is 1 and not the 4 that was given to create.
    EXPECT_EQ(installation.dateStyle(company), 1);
    TIniFile(company + QStringLiteral("/kqwin.ini"))
        .WriteInteger(QStringLiteral("GENERAL"), QStringLiteral("date style"), 5);
    // The same object now answers 5, so the style has to be read at each call and may not be kept
    // from the first one.
    EXPECT_EQ(installation.dateStyle(company), 5);
}

TEST(HostInstallationTest, ImportFolderIsTheProgramsOwnSettingElseTheExportFolder)
{
    const HostInstallation installation(testsupport::freshDir());
    installation.create(QStringLiteral("8.3.0"), 1);
    // Without a setting of its own the program gets the export folder, with a closing slash added.
    EXPECT_EQ(installation.importFolder(QStringLiteral("Job Cost"), QStringLiteral("/data/export")),
        QStringLiteral("/data/export/"));
    installation.setImportFolder(QStringLiteral("Job Cost"), QStringLiteral("/data/jc-in"));
    // The setting was stored for Job Cost and is asked for in lower case, so the program's name is
    // matched without regard to case.
    EXPECT_EQ(installation.importFolder(QStringLiteral("job cost"), QStringLiteral("/data/export")),
        QStringLiteral("/data/jc-in/"));
    // The slash is already there and must not be doubled. The folder set for Job Cost has no
    // effect on Equipment.
    EXPECT_EQ(installation.importFolder(QStringLiteral("Equipment"), QStringLiteral("/data/export/")),
        QStringLiteral("/data/export/"));
}

TEST(HostInstallationTest, InstallationWithoutOwnerKeyIsRefused)
{
    // Create was not called for this folder, so there is no key, and the call must throw instead
    // of returning an empty one.
    EXPECT_THROW(HostInstallation(testsupport::freshDir()).ownerNameKey(), Exception);
}

TEST(HostInstallationTest, RegisteredVendors)
{
    // Registered with capital letters and looked up in small ones, so the identifier is compared
    // without regard to case.
    HostInstallation::registerVendor(
        QStringLiteral("Quorvel"), QStringLiteral("6F1C2B0E-3D4A-4E5F-8A9B-0C1D2E3F4A5B"));
    EXPECT_TRUE(HostInstallation::isRegisteredVendor(QStringLiteral("6f1c2b0e-3d4a-4e5f-8a9b-0c1d2e3f4a5b")));
    EXPECT_FALSE(
        HostInstallation::isRegisteredVendor(QStringLiteral("00000000-0000-0000-0000-000000000000")));
    EXPECT_FALSE(HostInstallation::isRegisteredVendor(QString()));
}

TEST(HostDateTest, DatesInEachStyle)
{
    // Styles 1 to 3 put the month, the day or the year first, and 4 to 6 repeat that order with
    // slashes. So 03-14-2024 in style 1 and 14/03/2024 in style 5 are both 14 March. An expected
    // QDate() marks a text that must be refused.
    const struct {
        const char* text;
        int style;
        QDate expected;
    } cases[] = {
        { "03-14-2024", 1, QDate(2024, 3, 14) },
        { "14-03-2024", 2, QDate(2024, 3, 14) },
        { "2024-03-14", 3, QDate(2024, 3, 14) },
        { "03/14/2024", 4, QDate(2024, 3, 14) },
        { "3/4/2024", 4, QDate(2024, 3, 4) },
        { "14/03/2024", 5, QDate(2024, 3, 14) },
        { "2024/03/14", 6, QDate(2024, 3, 14) },
        { "03/14/2024", 1, QDate(2024, 3, 14) }, // either separator
        { "03-14-2024", 9, QDate(2024, 3, 14) }, // unknown style: month first
        { "14-03-2024", 1, QDate() }, // no month 14
        { "02-30-2024", 1, QDate() },
        { "03-14/2024", 1, QDate() }, // mixed separators
        { "03-14-24", 1, QDate() }, // two-digit year
        { "2024-03-14", 1, QDate() },
        { "soon", 1, QDate() },
    };
    for (const auto& c : cases) {
        const std::optional<QDate> parsed = parseHostDate(QString::fromLatin1(c.text), c.style);
        // A refused text gives no value, which value_or turns into the null date, so one
        // comparison serves both outcomes.
        EXPECT_EQ(parsed.value_or(QDate()), c.expected) << c.text << " style " << c.style;
    }
}

}
