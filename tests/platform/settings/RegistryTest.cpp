/*
 * Exercises a registry with backslash paths that is kept in a separate store for each root. The
 * fixture clears \Software in the default root before each test, so no test sees keys left there
 * by another. A test opens a key, which becomes the current one for the reads and writes that
 * follow, and checks the outcome through the same object or a second one. Two tests go beneath the
 * interface: one overwrites the store file, the other redirects its folder through the
 * environment.
 */
#include "platform/settings/Registry.h"

#include <QFile>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TRegistry reg;
        // DeleteKey returns false when there is nothing to delete, so its result is no sign of
        // failure here. The machine store is not cleared.
        reg.DeleteKey(QStringLiteral("\\Software"));
    }
};

TEST_F(RegistryTest, KeysAndValuesIgnoreCaseAndKeepFirstSpelling)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Quorvel\\Dialogs"), true));
    reg.WriteString(QStringLiteral("ItemList"), QStringLiteral("code"));
    reg.WriteInteger(QStringLiteral("Width"), 640);

    // The second object must see the values while reg still exists, so writes cannot wait for reg
    // to be destroyed.
    TRegistry other;
    ASSERT_TRUE(other.OpenKeyReadOnly(QStringLiteral("\\SOFTWARE\\quorvel\\DIALOGS")));
    EXPECT_EQ(other.ReadString(QStringLiteral("itemlist")), QStringLiteral("code"));
    EXPECT_EQ(other.ReadInteger(QStringLiteral("WIDTH")), 640);
    EXPECT_TRUE(other.ValueExists(QStringLiteral("ITEMLIST")));

    ASSERT_TRUE(other.OpenKeyReadOnly(QStringLiteral("\\software\\quorvel")));
    EXPECT_EQ(other.GetKeyNames(), QStringList { QStringLiteral("Dialogs") });
}

TEST_F(RegistryTest, MissingKeysAndValues)
{
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\Software\\Nowhere"), false));
    EXPECT_FALSE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Nowhere")));
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("\\Software\\Nowhere")));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Somewhere"), true));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("x")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("x")), QString());
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("x")), 0);
}

TEST_F(RegistryTest, RelativeKeysOpenBelowTheCurrentOne)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Titan\\Btrieve\\Aliases"), true));
    // Without a leading backslash the key is opened below the current one; CurrentPath then gives
    // the whole path, itself without a leading backslash.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("QZData"), true));
    EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\Titan\\Btrieve\\Aliases\\QZData"));
}

TEST_F(RegistryTest, DeleteKeyRemovesSubKeysOnly)
{
    TRegistry reg;
    reg.OpenKey(QStringLiteral("\\Software\\A\\B\\C"), true);
    reg.WriteString(QStringLiteral("v"), QStringLiteral("1"));
    // AB begins with the same letter as A but is its sibling. A delete that compared plain text
    // prefixes would remove it too, so a match has to end at a whole key name.
    reg.OpenKey(QStringLiteral("\\Software\\AB"), true);
    reg.WriteString(QStringLiteral("v"), QStringLiteral("2"));

    EXPECT_TRUE(reg.DeleteKey(QStringLiteral("\\software\\a")));
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("\\Software\\A\\B\\C")));
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\Software\\AB")));
    EXPECT_FALSE(reg.DeleteKey(QStringLiteral("\\Software\\A")));
}

TEST_F(RegistryTest, TypedValuesSurviveAwkwardText)
{
    TRegistry reg;
    reg.OpenKey(QStringLiteral("\\Software\\Quorvel"), true);
    const QString awkward = QStringLiteral("line1\nC:\\dir\\ = [x] ;y");
    reg.WriteString(QStringLiteral("Text"), awkward);
    reg.WriteString(QStringLiteral("Digits"), QStringLiteral("42"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Text")), awkward);
    EXPECT_EQ(reg.ReadString(QStringLiteral("Digits")), QStringLiteral("42"));
    // The type is kept with the value: text that looks like a number is not converted, and asking
    // for an integer throws instead of giving the 0 of a missing value.
    EXPECT_THROW(reg.ReadInteger(QStringLiteral("Digits")), ERegistryException);
}

TEST_F(RegistryTest, ReadOnlyKeyRefusesWrites)
{
    TRegistry reg;
    reg.OpenKey(QStringLiteral("\\Software\\Quorvel"), true);
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Quorvel")));
    EXPECT_THROW(reg.WriteString(QStringLiteral("x"), QStringLiteral("y")), ERegistryException);
}

TEST_F(RegistryTest, MachineRootIsASeparateStore)
{
    TRegistry machine(RegistryRoot::LocalMachine);
    machine.OpenKey(QStringLiteral("\\Software\\Korrindale\\General"), true);
    machine.WriteString(QStringLiteral("System Directory"), QStringLiteral("/opt/host"));
    EXPECT_FALSE(TRegistry().KeyExists(QStringLiteral("\\Software\\Korrindale")));
    EXPECT_EQ(TRegistry::storePath(RegistryRoot::LocalMachine), qEnvironmentVariable("QZ_MACHINE_REGISTRY"));
}

TEST_F(RegistryTest, DamagedStoreIsReadAsFarAsValid)
{
    const QString path = TRegistry::storePath(RegistryRoot::CurrentUser);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Values are stored as name=type:value, with s for text and i for integers. Bad lines stand
    // before and between the two good sections, so a reader that gave up at the first one would
    // miss n=7.
    f.write("garbage without section\n[Software\\Good]\nname=s:value\n[broken\nnoequals\n\x01\x02\xff\n"
            "[Software\\Good2]\nn=i:7\n");
    f.close();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Good")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("name")), QStringLiteral("value"));
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Good2")));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("n")), 7);
}

TEST_F(RegistryTest, UnwritableFolderGivesAClearError)
{
    // A plain file where the folder should be stops even root from writing.
    const QString blocker = testsupport::freshDir(QStringLiteral("ro")) + QStringLiteral("/blocker");
    QFile(blocker).open(QIODevice::WriteOnly);
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", (blocker + QStringLiteral("/config")).toLocal8Bit());
    TRegistry reg;
    // EXPECT_THROW lets the test go on after a failure, so the line that restores the variable for
    // later tests still runs.
    EXPECT_THROW(reg.OpenKey(QStringLiteral("\\Software\\X"), true), ERegistryException);
    qputenv("XDG_CONFIG_HOME", old);
}

}
