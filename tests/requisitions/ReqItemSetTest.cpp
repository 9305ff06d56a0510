// Item sets on requisitions: the component lines a set item offers when its
// line is stored, their quantities and units, row numbers, and the rollback
// of a failure. Copying a line and applying a code again are tested beside.
#include <gtest/gtest.h>

#include "platform/db/FaultInjection.h"
#include "tests/requisitions/RequisitionFixture.h"

namespace {

// The scripted answers are given for this text, which names the set item, so it fits lines made by
// anchorLine.
const QString setQuestion
    = QStringLiteral("Item ANCHOR-1/2 has associated items. Would you like to add these to the order.");

class RequisitionItemSetTest : public RequisitionTest {
protected:
    // The hook reads dm when it is called and not when it is set, so it can be installed ahead of
    // the base SetUp. LoadDefaults works on dm and comes last.
    void SetUp() override
    {
        hooks.AddItemSetLines = [this] { dm->AddItemSetLines(); };
        RequisitionTest::SetUp();
        dm->LoadDefaults();
    }

    // The quantity is per single anchor, not per box: a line of 3 boxes of 10 with a setqty of 2
    // asks for 60.
    static void addComponent(const char* component, double quantity)
    {
        addRow(QZDM->icItmset,
            { { QStringLiteral("itemcode"), QStringLiteral("ANCHOR-1/2") },
                { QStringLiteral("setitem"), QLatin1String(component) },
                { QStringLiteral("setqty"), quantity } });
    }

    // Changes the existing bundle row of REBAR-4 and adds none. A failed ASSERT_TRUE leaves this
    // helper alone; the calling test runs on.
    static void setPackFactor(double factor)
    {
        const TableScope scope(QZDM->UOM2);
        ASSERT_TRUE(QZDM->UOM2.Locate(QStringLiteral("itemcode;alternativeuom"),
            QVariantList { QStringLiteral("REBAR-4"), QStringLiteral("BDL") }, loCaseInsensitive));
        QZDM->UOM2.Edit();
        QZDM->UOM2.FieldByName(QStringLiteral("conversionfactor")).SetAsFloat(factor);
        QZDM->UOM2.Post();
    }

    // Three boxes of ten anchors at row rowNo, stored as the grid stores it.
    void anchorLine(int rowNo)
    {
        dm->ReqDetail.Append();
        line("ReqRowNo").SetAsInteger(rowNo);
        line("itemcode").SetAsString(QStringLiteral("ANCHOR-1/2"));
        line("location").SetAsString(QStringLiteral("MAIN"));
        line("unitofmeasure").SetAsString(QStringLiteral("BOX"));
        line("origqtyordered").SetAsFloat(3);
        // Storing the line is what leads to the item set question, so a test must script its
        // answer before it calls anchorLine.
        dm->ReqDetail.Post();
    }

    int lineCount()
    {
        // Reads the stored lines again before counting, so that added or rolled back component
        // lines show in the count.
        dm->ReqDetail.Refresh();
        return dm->ReqDetail.RecordCount();
    }

    // Also moves the cursor to the line it finds, which is why the tests read line() fields
    // straight after it.
    bool findItem(const char* item)
    {
        return dm->ReqDetail.Locate(QStringLiteral("itemcode"), QLatin1String(item), loCaseInsensitive);
    }
};

// 3 boxes of 10 with 2 rebars each: 60 rebars, 5 bundles of 12, but no
// whole number of bundles of 7.
TEST_F(RequisitionItemSetTest, AComponentTakesItsPurchaseUnitWhenTheQuantityFillsWholePacks)
{
    addComponent("REBAR-4", 2);
    const struct {
        double factor;
        const char* unit;
        double quantity;
    } cases[] = { { 12, "BDL", 5 }, { 7, "EA", 60 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        // The pack size has to be in place before the parent is stored, because the component's
        // unit and quantity are worked out then.
        setPackFactor(c.factor);
        script.answer(DialogButton::Ok, setQuestion);
        anchorLine(1);
        ASSERT_TRUE(findItem("REBAR-4"));
        EXPECT_EQ(line("unitofmeasure").AsString(), QLatin1String(c.unit));
        EXPECT_DOUBLE_EQ(line("origqtyordered").AsFloat(), c.quantity);
        EXPECT_EQ(line("linestatus").AsInteger(), 1);
        EXPECT_EQ(line("Source").AsInteger(), 3);
        EXPECT_EQ(line("location").AsString(), QStringLiteral("MAIN"));
        // The next case starts from no lines.
        while (!dm->ReqDetail.IsEmpty())
            dm->ReqDetail.Delete();
    }
}

// The components are entered as REBAR, PLY, STUD but expected at rows 5, 6 and 7 as PLY, REBAR,
// STUD: they follow the parent's row 4 in order of item code.
TEST_F(RequisitionItemSetTest, ComponentLinesFollowTheParentsRowAndCancelAddsNone)
{
    addComponent("REBAR-4", 2);
    addComponent("PLY-3/4", 1);
    addComponent("STUD-2X4", 4);
    script.answer(DialogButton::Cancel, setQuestion);
    anchorLine(4);
    EXPECT_EQ(lineCount(), 1);

    // Removes the parent stored without components, so that the count of 4 below is one new parent
    // and its three components.
    dm->ReqDetail.First();
    dm->ReqDetail.Delete();
    script.answer(DialogButton::Ok, setQuestion);
    anchorLine(4);
    EXPECT_EQ(lineCount(), 4);
    for (const auto& [item, row] :
        { std::pair { "PLY-3/4", 5 }, std::pair { "REBAR-4", 6 }, std::pair { "STUD-2X4", 7 } }) {
        ASSERT_TRUE(findItem(item)) << item;
        EXPECT_EQ(line("ReqRowNo").AsInteger(), row) << item;
    }
}

// A failure while the lines are added takes all of them back; the parent
// line stays stored.
TEST_F(RequisitionItemSetTest, AFailureRollsBackEveryComponentLine)
{
    addComponent("REBAR-4", 2);
    addComponent("STUD-2X4", 4);
    // Declining here stores the parent alone, which leaves the adding of components to the direct
    // call below.
    script.answer(DialogButton::Cancel, setQuestion);
    anchorLine(1);
    ASSERT_EQ(lineCount(), 1);
    // AddItemSetLines takes no line as an argument, so the cursor is put on the parent first.
    dm->ReqDetail.First();
    script.answer(DialogButton::Ok, setQuestion);
    // Set after the parent is stored, so its own writes do not use up the count, and cleared
    // straight after the call so that the checks below run without faults.
    FaultInjection::FailAtWrite(5);
    dm->AddItemSetLines();
    FaultInjection::Clear();
    // The failure is reported as a message and does not leave AddItemSetLines as an exception; the
    // call above has no handler around it.
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("An error has occurred during copying.  Your database has been rolled back.\r"
                       "Please Check the configuration of your set and try again."));
    EXPECT_EQ(lineCount(), 1);
    EXPECT_TRUE(findItem("ANCHOR-1/2"));
}

// The stored line has neither job nor cost code. Category depends on both and cost code on the job
// alone, so the two messages differ.
TEST_F(RequisitionItemSetTest, ApplyThisCodeNeedsTheCodesAboveIt)
{
    dm->ReqDetail.Append();
    line("description").SetAsString(QStringLiteral("Formwork"));
    line("origqtyordered").SetAsFloat(1);
    dm->ReqDetail.Post();
    const struct {
        const char* field;
        const char* message;
    } cases[] = {
        { "category", "You must have a Job and Costcode selected first" },
        { "costcode", "You must have a Job selected first" },
    };
    for (const auto& c : cases) {
        try {
            dm->ApplyThisCode(QLatin1String(c.field));
            ADD_FAILURE() << c.field;
        } catch (const Exception& error) {
            EXPECT_EQ(error.message(), QLatin1String(c.message));
        }
        // A refused call must not leave the line in edit state, or the next case would start from
        // a half-made change.
        EXPECT_EQ(dm->ReqDetail.State(), TDataSetState::dsBrowse);
    }
}

}
