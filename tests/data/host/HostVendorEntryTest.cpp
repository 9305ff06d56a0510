/*
 * Checks how a user is sent to the host's own program to enter a vendor: which program starts,
 * with which arguments and in which folder. RecordingDesktopLauncher is never passed to
 * AddVendorInHost, yet it receives the starts, so it must exist before the call. A successful
 * start ends in EAbort, which stops the step that asked for the vendor; a failed start raises an
 * Exception with the launch error. The long form takes program, folder, user and credential as
 * arguments, the short form finds them in globals and the registry.
 */
#include "data/host/HostVendorEntry.h"

#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "host/HostTaskCommand.h"
#include "platform/core/Errors.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/settings/Registry.h"

namespace {

TEST(AddVendorInHost, StartsTheVendorEntryWithAnArgumentVectorAndAbortsTheStep)
{
    RecordingDesktopLauncher launcher;
    // The blanks and the semicolon must arrive unchanged in one argument; a command line split at
    // blanks would make several of them.
    const QString vendor = QStringLiteral("AC ME; rm -rf");
    EXPECT_THROW(AddVendorInHost(QStringLiteral("/host/kqap"), QStringLiteral("/co/"), QStringLiteral("DEMO"),
                     QStringLiteral("s3cret"), vendor),
        EAbort);
    // ASSERT stops the test here if nothing was started, because front() on an empty list is
    // undefined.
    ASSERT_EQ(launcher.requests().size(), 1u);
    EXPECT_EQ(launcher.requests().front().target, QStringLiteral("/host/kqap"));
    EXPECT_EQ(launcher.requests().front().arguments,
        QStringList({QStringLiteral("mti"), QStringLiteral("3160"), QStringLiteral("DEMO"), QStringLiteral("s3cret"), vendor}));
    EXPECT_EQ(launcher.requests().front().workingFolder, QStringLiteral("/co/"));
}

// With user and credential both empty, 1 is passed for each. The places are filled rather than
// dropped, so the vendor stays the fifth argument.
TEST(AddVendorInHost, WithoutAHostUserTheSettingGivesUserAndCredential)
{
    RecordingDesktopLauncher launcher;
    EXPECT_THROW(AddVendorInHost(QStringLiteral("/host/kqap"), QStringLiteral("/co/"), QString(), QString(),
                     QStringLiteral("V 1")),
        EAbort);
    ASSERT_EQ(launcher.requests().size(), 1u);
    EXPECT_EQ(launcher.requests().front().arguments,
        QStringList({QStringLiteral("mti"), QStringLiteral("3160"), QStringLiteral("1"), QStringLiteral("1"),
            QStringLiteral("V 1")}));
}

TEST(AddVendorInHost, AProgramThatCannotStartIsAnError)
{
    RecordingDesktopLauncher launcher;
    // Makes the next start fail, so the call cannot end as it does after a successful one.
    launcher.failNext(QStringLiteral("no such program"));
    EXPECT_THROW(AddVendorInHost(QStringLiteral("/host/kqap"), QStringLiteral("/co/"), QString(), QString(),
                     QStringLiteral("V1")),
        Exception);
}

// The short form joins the program to HostSystemFolder and uses kqap when no program is set. The
// registry is read at each call: after bin/ap is written, the second start goes to /host/bin/ap.
// The first call must come before the write, or the default would not be seen.
TEST(AddVendorInHost, TheSignedInUserStartsTheInstalledProgram)
{
    RecordingDesktopLauncher launcher;
    HostSystemFolder = QStringLiteral("/host/");
    CompanyFolder = QStringLiteral("/co/");
    HostUserID = QStringLiteral("DEMO");
    UserCredential = QStringLiteral("s3cret");
    EXPECT_THROW(AddVendorInHost(QStringLiteral("ACME")), EAbort);
    TRegistry settings(RegistryRoot::LocalMachine);
    // The second argument lets OpenKey create the key when it does not exist yet.
    ASSERT_TRUE(settings.OpenKey(HostTaskCommand::SettingsKey, true));
    settings.WriteString(AccountsPayableProgramValue, QStringLiteral("bin/ap"));
    EXPECT_THROW(AddVendorInHost(QStringLiteral("ACME")), EAbort);
    ASSERT_EQ(launcher.requests().size(), 2u);
    EXPECT_EQ(launcher.requests().at(0).target, QStringLiteral("/host/kqap"));
    EXPECT_EQ(launcher.requests().at(1).target, QStringLiteral("/host/bin/ap"));
    EXPECT_EQ(launcher.requests().at(1).workingFolder, QStringLiteral("/co/"));
    EXPECT_EQ(launcher.requests().at(1).arguments,
        QStringList({QStringLiteral("mti"), QStringLiteral("3160"), QStringLiteral("DEMO"), QStringLiteral("s3cret"),
            QStringLiteral("ACME")}));
}

} // namespace
