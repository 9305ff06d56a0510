/*
 * Checks that the arguments for a host task are built as a list with one entry for each part, so
 * blanks and special characters need no quoting, and that a registry setting supplies the user
 * when none is given.
 */
#include "host/HostTaskCommand.h"

#include <gtest/gtest.h>

#include "platform/settings/Registry.h"

namespace {

TEST(HostTaskCommandTest, EachPartStaysOneArgument)
{
    // The blanks around the task number are trimmed, but the one inside the credential stays.
    EXPECT_EQ(HostTaskCommand::importTask(
                  QStringLiteral(" 7045 "), QStringLiteral("DEMO"), QStringLiteral("p w;x")),
        (QStringList { QStringLiteral("mti"), QStringLiteral("7045"), QStringLiteral("DEMO"),
            QStringLiteral("p w;x") }));
    // An empty credential keeps its place; without it the vendor would move up and be taken for
    // the credential.
    EXPECT_EQ(HostTaskCommand::vendorEntry(QStringLiteral("DEMO"), QString(), QStringLiteral("ACME & Sons")),
        (QStringList { QStringLiteral("mti"), QStringLiteral("3160"), QStringLiteral("DEMO"), QString(),
            QStringLiteral("ACME & Sons") }));
}

TEST(HostTaskCommandTest, WithoutAUserTheSettingDecides)
{
    TRegistry reg(RegistryRoot::LocalMachine);
    // Registry values outlast a test, so the key is removed first to make sure the built-in user
    // and credential apply.
    reg.DeleteKey(HostTaskCommand::SettingsKey);
    EXPECT_EQ(HostTaskCommand::vendorEntry(QString(), QString(), QStringLiteral("       200")),
        (QStringList { QStringLiteral("mti"), QStringLiteral("3160"), QStringLiteral("1"),
            QStringLiteral("1"), QStringLiteral("       200") }));

    ASSERT_TRUE(reg.OpenKey(HostTaskCommand::SettingsKey, true));
    reg.WriteString(HostTaskCommand::VendorEntryWithoutUserValue, QStringLiteral("mti 3160 GUEST guest"));
    // The setting is split at its blanks into the first four arguments. It replaces the credential
    // that was passed as well, and the vendor is added last.
    EXPECT_EQ(HostTaskCommand::vendorEntry(QString(), QStringLiteral("ignored"), QStringLiteral("ACME")),
        (QStringList { QStringLiteral("mti"), QStringLiteral("3160"), QStringLiteral("GUEST"),
            QStringLiteral("guest"), QStringLiteral("ACME") }));
}

}
