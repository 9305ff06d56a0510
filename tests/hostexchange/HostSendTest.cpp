// The start of the host's import after a send, with a recording launcher: the
// Auto Import offer (shown once per send, Cancel starts nothing but keeps the
// tick, Enable starts the Job Cost import in the same send), a macro field of
// blanks taken as empty, and the macro runner with its macro file.
#include <gtest/gtest.h>

#include "hostexchange/HostSend.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "tables/TableDefinitions.h"
#include "tests/data/DataFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using fieldaccess::fieldOf;

// Gives each test a fresh data folder with one control record. The control table, the import
// context and the recording launcher are handed to the code under test, and the tests then read
// back what was offered, stored and started.
class HostSendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallTableDefinitions();
        folder = testsupport::freshDir(QStringLiteral("launch"));
        datafixture::CreateEmptyDataFolder(folder);
        datafixture::AppendRecord(folder, QStringLiteral("control"),
            { { "exporttextfile", "/data/export/" }, { "macrofilelocation", "/data/macros/" } });
        database.SetDirectory(folder);
        control.SetTableName(QStringLiteral("control"));
        OpenControl(control);
        // The offer callback reads tick and enable when it is called, not here, so a test can set
        // its answer at any point before StartHostImport.
        context = { QStringLiteral("/host/System/"), QStringLiteral("/data/Harbour Ridge/"), QStringLiteral("DEMO"),
            QStringLiteral("s3cret word"), [this](const QStringList& lines, bool& dontShow) {
                offered << lines;
                dontShow = tick;
                return enable;
            } };
    }
    void set(const char* field, const QVariant& value)
    {
        control.Edit();
        fieldOf(control, field).SetValue(value);
        control.Post();
    }
    // Refreshes first, so the answer comes from the stored record and not from values still held
    // in the table's buffer.
    bool stored(const char* field)
    {
        control.Refresh();
        return fieldOf(control, field).AsBoolean();
    }

    QString folder;
    TtbDatabase database;
    // Declared after database, whose address it takes, so it is also destroyed before it.
    TtbTable control { &database };
    HostImportContext context;
    RecordingDesktopLauncher launcher;
    QList<QStringList> offered;
    bool tick = false;
    bool enable = false;
};

TEST_F(HostSendTest, OfferCancelledKeepsTheTickAndStartsNothing)
{
    set("jccmmacro", "   ");
    tick = true;
    StartHostImport(SendKinds::Orders(), control, context);
    // The macro field holds three blanks; had they counted as a macro, no offer would have been
    // made.
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0].size(), 5);
    EXPECT_EQ(offered[0][2], QStringLiteral("Would you like to enable this now?"));
    EXPECT_TRUE(launcher.requests().empty());
    EXPECT_TRUE(stored("autoimportmess"));
    EXPECT_FALSE(stored("autoimport"));
    StartHostImport(SendKinds::Orders(), control, context);
    EXPECT_EQ(offered.size(), 1) << "not offered again";
}

TEST_F(HostSendTest, EnableStartsTheJobCostImportInTheSameSend)
{
    enable = true;
    StartHostImport(SendKinds::Orders(), control, context);
    EXPECT_TRUE(stored("autoimport"));
    ASSERT_EQ(launcher.requests().size(), 1u);
    const LaunchRequest& request = launcher.requests()[0];
    EXPECT_EQ(request.target, QStringLiteral("/host/System/kqjc"));
    EXPECT_EQ(request.arguments, (QStringList { "mti", "7045", "DEMO", "s3cret word" }));
    EXPECT_EQ(request.workingFolder, QStringLiteral("/data/Harbour Ridge/"));
    // The tick was left false here, yet no second offer comes: with autoimport stored, the import
    // starts directly, giving two requests for one offer.
    StartHostImport(SendKinds::Orders(), control, context);
    EXPECT_EQ(offered.size(), 1);
    EXPECT_EQ(launcher.requests().size(), 2u);
}

TEST_F(HostSendTest, MacroFileGoesToTheMacroRunner)
{
    set("jccmmacro", "jccommit.mac ");
    StartHostImport(SendKinds::Orders(), control, context);
    EXPECT_TRUE(offered.isEmpty());
    ASSERT_EQ(launcher.requests().size(), 1u);
    const LaunchRequest& request = launcher.requests()[0];
    EXPECT_EQ(request.target, QStringLiteral("/host/System/kqmacro"));
    // The trailing blank of the stored name is dropped before it is joined to the macro folder:
    // "jccommit.mac " becomes "/data/macros/jccommit.mac".
    EXPECT_EQ(request.arguments, (QStringList { "/data/macros/jccommit.mac", "DEMO", "s3cret word" }));
    // The macro runner works in the export folder, while the Job Cost import above works in the
    // company's data folder.
    EXPECT_EQ(request.workingFolder, QStringLiteral("/data/export/"));
}

TEST_F(HostSendTest, SequenceRaisedWithTheDay)
{
    set("kqcmpostseq", 41);
    EXPECT_EQ(RaiseSendSequence(control, SendKinds::Orders()), 42);
    // Read again from the table, so that the raised number is shown to be stored and not just
    // returned: 41 becomes 42 in both places.
    control.Refresh();
    EXPECT_EQ(fieldOf(control, "kqcmpostseq").AsInteger(), 42);
    EXPECT_EQ(fieldOf(control, "lastjcpostdate").AsDateTime().date(), QDate::currentDate());
}

}
