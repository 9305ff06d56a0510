// The menu catalogue's rights rules and the user lookup that decides which
// rights apply, without any window.

#include "shell/UserRights.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "shell/MenuCatalogue.h"
#include "tests/data/GfdmTestFolder.h"
#include "tests/support/TestSupport.h"

namespace {

// The right a command's short code names: sy<n> -> s<n>, po<n> -> p<n>,
// ic<n> -> i<n>, whatever the case of the code.
QString rightNamedBy(const QString& command)
{
    static const QRegularExpression code(
        QStringLiteral("^(sy|po|ic)(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = code.match(command);
    return match.hasMatch() ? match.captured(1).left(1).toLower() + match.captured(2) : QString();
}

}

TEST(MenuCatalogue, EachGovernedCommandFollowsTheRightItsCodeNames)
{
    const QStringList governed = GovernedCommands();
    for (const QString& name : governed) {
        // Both Report Manager items follow s3; the import-only mode's Import
        // items follow the rights of the Tools items that open the same
        // imports; Import CO's that of Enter Change Orders.
        const QString expected = name == QLatin1String("Sy7") ? QStringLiteral("s3")
            : name == QLatin1String("ImportCSVOrders")        ? QStringLiteral("p17")
            : name == QLatin1String("ImportXMLOrders")        ? QStringLiteral("p21")
            : name == QLatin1String("po37")                   ? QStringLiteral("p2")
                                                              : rightNamedBy(name);
        EXPECT_EQ(RightOfCommand(name), expected) << name.toStdString();
    }
    for (const char* name : { "po1", "po34", "po36", "po37", "ic20", "IC33", "Sy3", "Sy7", "sy1", "sy9", "po21",
             "po22", "po23", "po24", "Sy8" })
        EXPECT_TRUE(governed.contains(QLatin1String(name))) << name;
    // Companion items and the other tools that no right governs.
    for (const char* name : { "IC30", "ic34", "sy10", "sys10", "Email1", "PrintFiles" })
        EXPECT_EQ(RightOfCommand(QLatin1String(name)), QString()) << name;
    // No command is governed by s7, s10..s20, p37.., i21..i32 or i34..
    for (const QString& name : governed) {
        const QString right = RightOfCommand(name);
        const int number = right.mid(1).toInt();
        const bool inRange = (right.startsWith(QLatin1Char('s')) && number <= 9 && number != 7)
            || (right.startsWith(QLatin1Char('p')) && number <= 36)
            || (right.startsWith(QLatin1Char('i')) && (number <= 20 || number == 33));
        EXPECT_TRUE(inRange) << name.toStdString();
    }
    EXPECT_EQ(RightOfCommand(QStringLiteral("PO16")), QStringLiteral("p16"));
    EXPECT_EQ(RightOfCommand(QStringLiteral("po16")), QStringLiteral("p16"));
}

TEST(MenuCatalogue, NamesAreUniqueAndCaptionsPlain)
{
    QStringList names;
    for (const MenuDefinition& menu : MainMenuCatalogue())
        for (const MenuCommand& item : menu.commands) {
            names << item.name.toLower();
            for (const MenuCommand& inner : item.submenu)
                names << inner.name.toLower();
        }
    names.sort();
    EXPECT_EQ(names.removeDuplicates(), 0);

    for (const auto& [caption, plain] : { std::pair { "Enter &Orders", "Enter Orders" },
             std::pair { "&Job && Vendor Price List ...", "Job & Vendor Price List" },
             std::pair { "Documents...", "Documents" }, std::pair { "Import CO's", "Import CO's" } })
        EXPECT_EQ(PlainCaption(QString::fromUtf8(caption)), QString::fromUtf8(plain));
    ASSERT_NE(FindMenuCommand(QStringLiteral("PO33")), nullptr);
    EXPECT_EQ(FindMenuCommand(QStringLiteral("PO33"))->singleFlag,
        FindMenuCommand(QStringLiteral("IC33"))->singleFlag);
    EXPECT_EQ(FindMenuCommand(QStringLiteral("po33")), nullptr);
}

TEST(UserRights, WhoTheUserIsDecidesTheRights)
{
    const QString folder = testsupport::freshDir(QStringLiteral("rights"));
    gfdmtest::createWorkstationFiles(folder);
    TGFDM module(folder);
    // Before any user exists the first one seen becomes the administrator.
    const UserRights first = ResolveUserRights(module, QStringLiteral("FIRST"));
    EXPECT_TRUE(first.all);

    gfdmtest::appendRows(folder, QStringLiteral("USERGROUP"),
        { QStringLiteral("group"), QStringLiteral("p1"), QStringLiteral("s3"), QStringLiteral("i33") },
        { { QStringLiteral("BUYERS"), true, true, true } });
    gfdmtest::appendRows(folder, QStringLiteral("USERS"),
        { QStringLiteral("userid"), QStringLiteral("group"), QStringLiteral("administrator") },
        { { QStringLiteral("ADMIN"), QString(), true },
            { QStringLiteral("ann"), QStringLiteral("buyers"), false },
            { QStringLiteral("NOGROUP"), QString(), false },
            { QStringLiteral("LOST"), QStringLiteral("GONE"), false } });

    struct Case {
        const char* user;
        bool all;
        QSet<QString> granted;
    };
    const QSet<QString> buyers { QStringLiteral("p1"), QStringLiteral("s3"), QStringLiteral("i33") };
    const std::vector<Case> cases = {
        { "admin", true, {} },
        { "ANN", false, buyers },
        { "NOGROUP", false, {} },
        { "LOST", false, {} },
        { "NEWCOMER", false, {} },
        { "", false, {} },
        { "FIRST", true, {} },
    };
    for (const Case& c : cases) {
        const UserRights rights = ResolveUserRights(module, QString::fromUtf8(c.user));
        EXPECT_EQ(rights.all, c.all) << c.user;
        EXPECT_EQ(rights.granted, c.granted) << c.user;
    }
    // The newcomer was added, without rights; the empty id was not.
    const TableScope scope(module.Users);
    ASSERT_TRUE(module.Users.Locate(QStringLiteral("userid"), QStringLiteral("NEWCOMER")));
    EXPECT_FALSE(module.Users.FieldByName(QStringLiteral("administrator")).AsBoolean());
    EXPECT_EQ(module.Users.RecordCount(), 6);
}

TEST(UserRights, OtherScreensReadTheRecordedState)
{
    ForgetCommandRights();
    // Nothing recorded: a governed command is not allowed, another one is.
    EXPECT_FALSE(UserHasRight(QStringLiteral("po8")));
    EXPECT_TRUE(UserHasRight(QStringLiteral("Email1")));
    RecordCommandRight(QStringLiteral("po8"), true);
    RecordCommandRight(QStringLiteral("ic9"), false);
    EXPECT_TRUE(UserHasRight(QStringLiteral("PO8")));
    EXPECT_FALSE(UserHasRight(QStringLiteral("ic9")));
    ForgetCommandRights();
}
