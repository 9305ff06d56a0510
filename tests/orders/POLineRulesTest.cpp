/*
 * Runs POLineRules against real tables in a freshly created data folder. The rules attach
 * themselves to the header and line datasets, so the tests hardly call them: they append a line,
 * set fields and post, then look at the line, the header totals, the stored records and the
 * messages. What the rules would ask of the host comes through hooks that a test can replace, and
 * the flags object is shared, so tests both set it and read it back. Questions are answered by a
 * script queued before the Post that raises them.
 */
#include "orders/POLineRules.h"

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "platform/db/Alias.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/DataFixture.h"
#include "tests/orders/OrderTables.h"
#include "tests/support/TestSupport.h"

using datafixture::RecordCount;

namespace {

class LineRulesTest : public ::testing::Test {
protected:
    // The order matters: the folder, alias and records must exist before TQZDM is created, and the
    // tables need its database before they open. The rules come last, when both datasets are open.
    void SetUp() override
    {
        folder = testsupport::freshDir(QStringLiteral("lines")) + QLatin1Char('/');
        datafixture::CreateEmptyDataFolder(folder);
        WriteAlias(QStringLiteral("QZData"), folder);
        DataFolder = folder;
        // These settings are globals and could carry over from another test in the same program,
        // so they are set here rather than assumed.
        SetTaxInUse(false);
        StdCategoriesExist = false;
        UseAdvancedApproval = false;
        // The figures the tests reckon with: the line number counter stands at 57; BOX1 costs 2 a
        // unit, or 1.50 from 100 units, with 10 units to a BOX; NB costs 3; SET1 costs 10 and
        // consists of 2 BOX1 and 1 NB.
        datafixture::AppendRecords(folder,
            {
                { "poctrl", { { "ponextlineno", 57 }, { "usepo1", true } } },
                { "location", { { "location", "MAIN" } } },
                { "icclass", { { "class", "CL" } } },
                { "itmmastr",
                    { { "itemcode", "BOX1" }, { "itemdescription", "Box of screws" }, { "class", "CL" },
                        { "stockinguom", "EA" }, { "defaultpouom", "BOX" }, { "mostrecentcost", 2 } } },
                { "itmmastr",
                    { { "itemcode", "NB" }, { "itemdescription", "No breaks" }, { "class", "CL" },
                        { "mostrecentcost", 3 } } },
                { "unitsofm", { { "itemcode", "BOX1" }, { "alternativeuom", "BOX" }, { "conversionfactor", 10 } } },
                { "icpricelist",
                    { { "pricelistcode", "PL1" }, { "itemcode", "BOX1" }, { "unitbuyprice", 2 }, { "break1", 100 },
                        { "break1price", 1.5 }, { "breaktype", 1 } } },
                { "itmmastr",
                    { { "itemcode", "SET1" }, { "itemdescription", "Fixing kit" }, { "class", "CL" },
                        { "stockinguom", "EA" }, { "mostrecentcost", 10 } } },
                { "icitmset", { { "itemcode", "SET1" }, { "setitem", "BOX1" }, { "setqty", 2 } } },
                { "icitmset", { { "itemcode", "SET1" }, { "setitem", "NB" }, { "setqty", 1 } } },
                { "pohmisc", { { "ponumber", "100" }, { "pricelist", "PL1" } } },
                { "poheader",
                    { { "ponumber", "100" }, { "potype", "1" }, { "postatus", 1 }, { "supplier", "V1" },
                        { "stocklocation", "MAIN" }, { "podate", QDate(2026, 3, 10) },
                        { "deliverydate", QDate(2026, 3, 20) } } },
            });
        QZDM = std::make_unique<TQZDM>();
        // Both tables were constructed without a database, because QZDM does not exist until this
        // point.
        header.SetDatabase(&QZDM->KQDATA);
        lines.SetDatabase(&QZDM->KQDATA);
        OpenOrderTables(header, lines, QStringLiteral("100"));
        // Keeps the columns the rules want focused, so that a test can check where the user would
        // be sent.
        hooks.FocusLineColumn = [this](const QString& field) { focused << field; };
        hooks.DefaultGLAccount = [](const TDataSet&) { return QStringLiteral("5000"); };
        rules = std::make_unique<POLineRules>(*QZDM, header, lines, flags, hooks);
        rules->Attach();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the rules refer to the tables and to QZDM, and the
        // tables use its database.
        rules.reset();
        lines.Close();
        header.Close();
        QZDM.reset();
    }

    // Leaves the line in insert state, ready for more fields or Post. The values are set in
    // alphabetical order of their names, not as written, and each assignment runs the field's
    // rules: an itemcode fills its defaults before location or origqtyordered is set, but after
    // description.
    void newLine(const QVariantMap& values)
    {
        lines.Append();
        lines.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral("100"));
        for (auto it = values.begin(); it != values.end(); ++it)
            lines.FieldByName(it.key()).SetValue(it.value());
    }
    double line(const char* field) { return lines.FieldByName(QLatin1String(field)).AsFloat(); }

    QString folder;
    TtbTable header { nullptr };
    TtbTable lines { nullptr };
    // Handed to the rules and kept here, so a test can switch copy mode on and see what the rules
    // leave set.
    POEntryFlags flags;
    POLineHooks hooks;
    QStringList focused;
    std::unique_ptr<POLineRules> rules;
    ScriptedDialogService script;
};

TEST_F(LineRulesTest, ItemLineTakesDefaultsAndFollowsQuantityBreaks)
{
    newLine({});
    // The control record holds 57 as the last number, so the first new line gets 58.
    EXPECT_EQ(lines.FieldByName(QStringLiteral("polineno")).AsLargeInt(), 58);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("deliverydate")).AsDate(), QDate(2026, 3, 20));
    EXPECT_EQ(line("conversionfactor"), 1.0);

    lines.FieldByName(QStringLiteral("itemcode")).SetAsString(QStringLiteral("BOX1"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("location")).AsString(), QStringLiteral("MAIN"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("description")).AsString(), QStringLiteral("Box of screws"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("unitofmeasure")).AsString(), QStringLiteral("BOX"));
    EXPECT_EQ(line("conversionfactor"), 10.0);
    EXPECT_EQ(line("unitrate"), 20.0); // the buy price of 2 per stocking unit, 10 to the box

    // 12 boxes are 120 units: past the break of 100, at 1.50 a unit.
    lines.FieldByName(QStringLiteral("origqtyordered")).SetAsFloat(12);
    EXPECT_EQ(line("unitsinsum"), 120.0);
    EXPECT_EQ(line("unitrate"), 15.0);
    // 12 boxes at 15, which is 10 units at the break price of 1.50.
    EXPECT_EQ(line("origextendedvalue"), 180.0);
    lines.Post();
    // The account comes from the DefaultGLAccount hook; nothing was typed for it.
    EXPECT_EQ(lines.FieldByName(QStringLiteral("glaccount")).AsString(), QStringLiteral("5000"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("shortdescription")).AsString(), QStringLiteral("Box of screws"));
    EXPECT_EQ(line("revextendedvalue"), 180.0);

    // A rate typed by hand for an item without breaks survives a new quantity.
    newLine({ { "itemcode", "NB" } });
    lines.FieldByName(QStringLiteral("unitrate")).SetAsFloat(4);
    lines.FieldByName(QStringLiteral("origqtyordered")).SetAsFloat(5);
    // NB's recent cost is 3, so a rate that was looked up again would show here as 3 instead of 4.
    EXPECT_EQ(line("unitrate"), 4.0);
    EXPECT_EQ(line("origextendedvalue"), 20.0);
    lines.Post();

    // 180 for the boxes and 20 for NB, summed into the header as each line is posted.
    EXPECT_EQ(header.FieldByName(QStringLiteral("poorigamount")).AsFloat(), 200.0);
    EXPECT_EQ(header.FieldByName(QStringLiteral("porevisedamt")).AsFloat(), 200.0);
    EXPECT_TRUE(flags.LinePostedSinceScroll);

    lines.First();
    // Deleting the first line takes its 180 off the header total of 200.
    lines.Delete();
    EXPECT_EQ(header.FieldByName(QStringLiteral("poorigamount")).AsFloat(), 20.0);
}

TEST_F(LineRulesTest, ChecksBeforeStoringRefuseWithTheirMessages)
{
    // An empty focus means that the refusal sends the user to no column.
    struct Case {
        const char* name;
        QVariantMap line;
        QString message;
        QString focus;
    };
    // In the first case the item fills in MAIN before the empty location overwrites it, because
    // newLine sets itemcode before location. J1 and EQ1 occur in none of the sample records; with
    // no hook to look up codes they are taken, and the refusal concerns the missing cost code.
    const std::vector<Case> cases = {
        { "stock line without location", { { "itemcode", "NB" }, { "location", "" }, { "description", "x" } },
            "Order lines created for items must include a valid location.", {} },
        { "job line without cost code", { { "job", "J1" }, { "description", "x" } }, "Cost Code cannot be blank",
            "costcode" },
        { "equipment without its cost code", { { "equipment", "EQ1" }, { "description", "x" } },
            "Equipment Cost Code cannot be blank", "equipcostcode" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        focused.clear();
        newLine(c.line);
        try {
            lines.Post();
            // Reached only if Post accepted the line. ADD_FAILURE records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "stored";
        } catch (const Exception& error) {
            EXPECT_EQ(error.message(), c.message);
        }
        // Compares the whole list, so a second focus request would fail as well.
        EXPECT_EQ(focused, c.focus.isEmpty() ? QStringList() : QStringList { c.focus });
        lines.Cancel();
    }

    // An equipment cost code alone is refused as it is entered.
    newLine({ { "description", "x" } });
    try {
        // The exception comes from the assignment itself; the line is never posted.
        lines.FieldByName(QStringLiteral("equipcostcode")).SetAsString(QStringLiteral("100"));
        ADD_FAILURE() << "accepted";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), QStringLiteral("You need to have an Equipment code first."));
    }
    lines.Cancel();

    // Too large a value is refused at the quantity.
    newLine({ { "description", "x" }, { "unitrate", 1000 } });
    try {
        // One million at a rate of 1000 would make a line value of 1,000,000,000.
        lines.FieldByName(QStringLiteral("origqtyordered")).SetAsFloat(1000000);
        ADD_FAILURE() << "accepted";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("The total order value will be too large. Please enter a smaller quantity."));
    }
    lines.Cancel();

    // A blank new line disappears without a word.
    newLine({});
    EXPECT_THROW(lines.Post(), EAbort);
    // No Cancel was called here: the rules dropped the empty line themselves before raising
    // EAbort.
    EXPECT_EQ(lines.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(RecordCount(folder, QStringLiteral("podetail")), 0);
    // Covers the whole test: the refusals above came as exceptions, and none was shown through the
    // dialog service.
    EXPECT_TRUE(script.messages().isEmpty());
}

TEST_F(LineRulesTest, BlanketOrderRefusesALineBeyondItsValue)
{
    header.Edit();
    header.FieldByName(QStringLiteral("potype")).SetAsString(QStringLiteral("2"));
    header.FieldByName(QStringLiteral("blanketamt")).SetAsFloat(1000);
    header.Post();
    newLine({ { "description", "first" }, { "origqtyordered", 1 }, { "unitrate", 900 } });
    lines.Post();
    // 900 is already on the order, and another 150 would make 1050 against a blanket amount of
    // 1000.
    newLine({ { "description", "second" }, { "origqtyordered", 1 }, { "unitrate", 150 } });
    try {
        lines.Post();
        ADD_FAILURE() << "stored";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), QStringLiteral("You are exceeding the blanket order value."));
    }
    lines.Cancel();
    // The refused line left no trace in the header total.
    EXPECT_EQ(header.FieldByName(QStringLiteral("poorigamount")).AsFloat(), 900.0);
}

TEST_F(LineRulesTest, CopyModeMarksUnknownCodesAndStoresWithoutChecks)
{
    // Stored in normal mode, so that its line number is in use when the copied line asks for the
    // same one.
    newLine({ { "description", "kept" } });
    lines.Post();
    const qint64 usedId = lines.FieldByName(QStringLiteral("polineno")).AsLargeInt();

    flags.CopyModeFlag = true;
    // Reports every code as known except job NOJOB. The unknown item NOPE needs no hook, as it is
    // missing from the item table.
    hooks.HostCodeExists = [](const QString& field, const QString& value) {
        return !(field == QLatin1String("job") && value == QLatin1String("NOJOB"));
    };
    // The new rules are built before the old ones are destroyed, so they are attached only after
    // the assignment, when the old ones are gone.
    rules = std::make_unique<POLineRules>(*QZDM, header, lines, flags, hooks);
    rules->Attach();
    newLine({ { "job", "NOJOB" }, { "itemcode", "NOPE" }, { "polineno", usedId } });
    EXPECT_EQ(lines.FieldByName(QStringLiteral("job")).AsString(), QStringLiteral("ERROR"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("itemcode")).AsString(), QStringLiteral("ERROR"));
    // This line has a job but no cost code, and an item but no location. In normal mode either
    // would be refused.
    lines.Post();
    EXPECT_TRUE(script.messages().isEmpty());
    EXPECT_EQ(RecordCount(folder, QStringLiteral("podetail")), 2);
    // The copied line's id was in use: it got a fresh one.
    EXPECT_GT(lines.FieldByName(QStringLiteral("polineno")).AsLargeInt(), usedId);
}

TEST_F(LineRulesTest, CommittedAndVoidedOrdersRefuseLineChanges)
{
    newLine({ { "description", "x" } });
    lines.Post();
    header.Edit();
    header.FieldByName(QStringLiteral("committed")).SetAsBoolean(true);
    header.Post();
    try {
        // A committed order refuses already at the insert, before any field can be filled in.
        lines.Append();
        ADD_FAILURE() << "inserted";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("This order has already been committed. Use a change order to adjust order"));
    }
    header.Edit();
    // Cleared again, so that the next refusal can only come from the voided mark.
    header.FieldByName(QStringLiteral("committed")).SetAsBoolean(false);
    header.FieldByName(QStringLiteral("voided")).SetAsBoolean(true);
    header.Post();
    try {
        lines.Edit();
        ADD_FAILURE() << "edited";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), QStringLiteral("This order has been Voided and cannot be varied."));
    }
}

TEST_F(LineRulesTest, ItemSetComponentsBecomeLinesInTheirOrderUnit)
{
    // The queued text need only be part of the question, which goes on to ask whether to add the
    // items.
    script.answer(DialogButton::Ok, QStringLiteral("Item SET1 has associated items."));
    newLine({ { "itemcode", "SET1" }, { "origqtyordered", 5 } });
    lines.Post();

    // The set's own line and one for each of its two components.
    EXPECT_EQ(RecordCount(folder, QStringLiteral("podetail")), 3);
    // 2 x 5 units of BOX1 are one box of 10; 1 x 5 of NB stays in units.
    lines.First();
    // Skips the SET1 line, which stays first; its components follow in the order of the set.
    lines.Next();
    EXPECT_EQ(lines.FieldByName(QStringLiteral("itemcode")).AsString(), QStringLiteral("BOX1"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("unitofmeasure")).AsString(), QStringLiteral("BOX"));
    EXPECT_EQ(line("origqtyordered"), 1.0);
    EXPECT_EQ(line("unitsinsum"), 10.0);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("location")).AsString(), QStringLiteral("MAIN"));
    lines.Next();
    EXPECT_EQ(lines.FieldByName(QStringLiteral("itemcode")).AsString(), QStringLiteral("NB"));
    EXPECT_EQ(line("origqtyordered"), 5.0);
    // The rules must switch the flag off again once the components are stored, or later lines
    // would still count as part of the set.
    EXPECT_FALSE(flags.AddingSetLines);
    EXPECT_EQ(script.pendingSteps(), 0);
}

TEST_F(LineRulesTest, ItemSetThatCannotBeStoredRollsBackItsComponents)
{
    header.Edit();
    header.FieldByName(QStringLiteral("potype")).SetAsString(QStringLiteral("2"));
    // The set line alone is 5 x 10 = 50 and fits into 60. Its first component, one box at 20,
    // would bring the order to 70.
    header.FieldByName(QStringLiteral("blanketamt")).SetAsFloat(60);
    header.Post();
    script.answer(DialogButton::Ok, QStringLiteral("Item SET1 has associated items."));
    newLine({ { "itemcode", "SET1" }, { "origqtyordered", 5 } });
    // Posts without an exception: the set line itself is stored, and the failure of its components
    // is reported as a message.
    lines.Post();

    EXPECT_EQ(RecordCount(folder, QStringLiteral("podetail")), 1);
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("An error has occurred during copying.  Your database has been rolled back.\rPlease Check "
                       "the configuration of your set and try again."));
    // Back to the 50 of the set line, so the rollback covers the header total as well as the
    // component lines.
    EXPECT_EQ(header.FieldByName(QStringLiteral("poorigamount")).AsFloat(), 50.0);
}

TEST_F(LineRulesTest, CarriedColumnsStartANewLineWithTheLastStoredValues)
{
    // The rules are built anew with the changed hooks and attached again.
    hooks.CarriedFields = [] { return QStringList { QStringLiteral("location"), QStringLiteral("retentioncode") }; };
    rules = std::make_unique<POLineRules>(*QZDM, header, lines, flags, hooks);
    rules->Attach();
    newLine({ { "description", "first" } });
    // No line has been stored yet, so there is nothing to carry. It also shows that a line without
    // an item gets no location by default.
    EXPECT_EQ(lines.FieldByName(QStringLiteral("location")).AsString(), QString());
    lines.FieldByName(QStringLiteral("location")).SetAsString(QStringLiteral("MAIN"));
    lines.Post();
    newLine({});
    // newLine set only the order number, so MAIN was carried over from the line posted before.
    EXPECT_EQ(lines.FieldByName(QStringLiteral("location")).AsString(), QStringLiteral("MAIN"));
    // Neither flag may stay on after the carrying, or the user's next entries would be treated as
    // copied.
    EXPECT_FALSE(flags.CopyModeFlag);
    EXPECT_FALSE(flags.SnapshotFlag);
    lines.Cancel();
}

// A line whose store fails is reported to the user as an order line and
// nothing of it is kept; the order's other lines stay as they were.
TEST_F(LineRulesTest, AFailedStoreOfALineIsShownAndKeepsNothing)
{
    const int before = RecordCount(folder, "podetail");
    newLine({ { "description", "Hinges" }, { "origextendedvalue", 5.0 } });
    // Armed only after the line has been filled in, so that the failure falls in the Post.
    FaultInjection::FailAtWrite(1);
    EXPECT_THROW(lines.Post(), EAbort);
    // EXPECT_THROW does not end the test when it fails, so the fault is removed in either case and
    // cannot reach the reads below or TearDown.
    FaultInjection::Clear();
    // Fatal on purpose: calling last() on an empty list is not allowed.
    ASSERT_FALSE(script.messages().isEmpty());
    EXPECT_TRUE(script.messages().last().startsWith(QStringLiteral("An error has occurred when posting this order line")))
        << script.messages().last().toStdString();
    // The failed line is no longer being inserted, although the test did not cancel it.
    EXPECT_EQ(lines.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(RecordCount(folder, "podetail"), before);
}

}
