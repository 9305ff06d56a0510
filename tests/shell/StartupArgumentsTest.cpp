/*
 * Checks how the program's command line becomes a startup mode, two titles and the program-wide
 * folder and user settings. A helper puts a program path in front of the arguments,
 * fromCommandLine turns the list into a StartupArguments, and the tests read its fields or pass it
 * on to LoadFolderAndUserSettings. That function leaves its results in global variables such as
 * DataRoot and UserID, so they have to be checked before the next call replaces them.
 */
#include "shell/StartupArguments.h"

#include <gtest/gtest.h>

#include "shell/ProgramSettings.h"

namespace {

// The program path takes index 0, as in a real command line, so the first listed argument has
// index 1 and the mode, listed second, index 2.
QStringList commandLine(std::initializer_list<const char*> arguments)
{
    QStringList result { QStringLiteral("/opt/qz/qzcommon") };
    for (const char* argument : arguments)
        result << QString::fromUtf8(argument);
    return result;
}

}

TEST(StartupArguments, ModeChoosesTheTitles)
{
    struct Case {
        QStringList arguments;
        StartupMode mode;
        const char* applicationTitle;
        const char* splashTitle;
    };
    // Case does not matter in the mode, but spaces do: "Iv" is Inventory, while "po " with its
    // trailing space is no known mode.
    const std::vector<Case> cases = {
        { commandLine({ "", "po", "Splash" }), StartupMode::Purchasing, "Purchasing", "Purchasing" },
        { commandLine({ "", "PO" }), StartupMode::Purchasing, "Purchasing", "Purchasing" },
        { commandLine({ "", "iv" }), StartupMode::Inventory, "Inventory", "Inventory" },
        { commandLine({ "", "Iv" }), StartupMode::Inventory, "Inventory", "Inventory" },
        // Import-only and unknown modes keep the Purchasing title but show the
        // Inventory splash.
        { commandLine({ "", "bo" }), StartupMode::ImportOnly, "Purchasing", "Inventory" },
        { commandLine({ "", "xx" }), StartupMode::Other, "Purchasing", "Inventory" },
        { commandLine({ "", "po " }), StartupMode::Other, "Purchasing", "Inventory" },
        { commandLine({}), StartupMode::Other, "Purchasing", "Inventory" },
    };
    for (const Case& c : cases) {
        const StartupArguments arguments = StartupArguments::fromCommandLine(c.arguments);
        const std::string name = c.arguments.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(arguments.startupMode(), c.mode) << name;
        EXPECT_EQ(arguments.applicationTitle(), QString::fromUtf8(c.applicationTitle)) << name;
        EXPECT_EQ(arguments.splashTitle(), QString::fromUtf8(c.splashTitle)) << name;
    }
}

TEST(StartupArguments, PositionsOfEveryArgumentAndMissingOnesEmpty)
{
    // Every argument has a different value, so two positions mixed up would show. The blank first
    // one is not read into a field checked here.
    const StartupArguments all = StartupArguments::fromCommandLine(
        commandLine({ "", "bo", "Splash text", "JSMITH", "pw 1", "csv", "/in/orders.txt", "/data/co1" }));
    EXPECT_EQ(all.mode, QStringLiteral("bo"));
    EXPECT_EQ(all.splashText, QStringLiteral("Splash text"));
    EXPECT_EQ(all.hostUserId, QStringLiteral("JSMITH"));
    EXPECT_EQ(all.credential, QStringLiteral("pw 1"));
    EXPECT_EQ(all.importKind, QStringLiteral("csv"));
    EXPECT_EQ(all.importFile, QStringLiteral("/in/orders.txt"));
    EXPECT_EQ(all.importDataRoot, QStringLiteral("/data/co1"));

    const StartupArguments few = StartupArguments::fromCommandLine(commandLine({ "", "po", "Splash" }));
    // Qt treats a null and an empty string as equal, so a missing argument may be either.
    EXPECT_EQ(few.hostUserId, QString());
    EXPECT_EQ(few.credential, QString());
    EXPECT_EQ(few.importDataRoot, QString());
}

TEST(ProgramSettings, FoldersAndUserFromTheCommandLine)
{
    struct Case {
        QStringList arguments;
        const char* dataRoot;
    };
    const std::vector<Case> cases = {
        { commandLine({ "", "po", "", "JSMITH", "secret" }), "/work/co1" },
        // Only import-only mode takes the data root from the command line, and
        // only when it is not blank; it is taken as given.
        { commandLine({ "", "BO", "", "JSMITH", "secret", "xml", "f.xml", " /data/co2" }), " /data/co2" },
        { commandLine({ "", "bo", "", "JSMITH", "secret", "xml", "f.xml", "   " }), "/work/co1" },
        { commandLine({ "", "po", "", "JSMITH", "secret", "xml", "f.xml", "/data/co2" }), "/work/co1" },
    };
    for (const Case& c : cases) {
        // The second argument is the data root used when the command line does not supply one.
        LoadFolderAndUserSettings(
            StartupArguments::fromCommandLine(c.arguments), QStringLiteral("/work/co1"));
        const QString root = QString::fromUtf8(c.dataRoot);
        EXPECT_EQ(DataRoot, root);
        EXPECT_EQ(CompanyFolder, root + QStringLiteral("/"));
        // Folder settings end in a slash while the root does not: /work/co1 gives
        // /work/co1/PVData/Qzdata/.
        EXPECT_EQ(DataFolder, root + QStringLiteral("/PVData/Qzdata/"));
        EXPECT_EQ(HostUserID, QStringLiteral("JSMITH"));
        EXPECT_EQ(UserID, QStringLiteral("JSMITH"));
        EXPECT_EQ(UserCredential, QStringLiteral("secret"));
    }

    // A root that already ends in a slash gets no second one. The user argument is missing, and
    // UserID must become empty although the loop above left JSMITH in it.
    LoadFolderAndUserSettings(
        StartupArguments::fromCommandLine(commandLine({ "", "po" })), QStringLiteral("/"));
    EXPECT_EQ(CompanyFolder, QStringLiteral("/"));
    EXPECT_EQ(UserID, QString());
}
