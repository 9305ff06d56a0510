/*
 * Runs the choice of a new order's type and the assignment of its number without a window. Each
 * test opens numbering modules with the types in use, one numbering method per type and the user's
 * rights, sets the globals it needs and only then constructs an OrderTypeSelection. From there the
 * number comes either straight from AssignWithoutShowing or AssignOrderNumber, or from Accept with
 * the job or location a panel asks for. Both ways end in the selection's OrderTypeResult, which
 * the tests compare.
 */
#include "orders/OrderTypeSelection.h"

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/OrderNumbering.h"
#include "data/host/KQGlobals.h"
#include "orders/OrderRecords.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/TypeSelectionFolder.h"

using namespace orders;
using typeselectiontest::UserRights;
using typeselectiontest::rights;

namespace {

QString str(const char* text) { return QString::fromLatin1(text); }

class OrderTypeSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These globals outlive a test, so each test starts by putting them back to known values.
        UserID = str("JSMITH");
        JCPresent = false;
        NumberingJob.clear();
        CtlDefaultLocation.clear();
    }
    void TearDown() override { modules.reset(); }

    void open(const std::vector<int>& typesInUse, const std::vector<int>& methods,
        const std::optional<UserRights>& user, const QVariantMap& extraControl = {})
    {
        // Releases the old modules first; the assignment alone would build the new set while the
        // old one was still open.
        modules.reset();
        modules = typeselectiontest::openFolder(typesInUse, methods, user, extraControl);
    }

    ScriptedDialogService dialogs;
    std::unique_ptr<numberingtest::NumberingModules> modules;
};

TEST_F(OrderTypeSelectionTest, AllowedAndPreselectedTypes)
{
    struct Case {
        const char* description;
        std::vector<int> companyTypes;
        std::optional<UserRights> user;
        bool withUserId;
        QList<int> allowed;
        int preselected;
    };
    // The allowed types are the overlap of both lists: { 1, 2, 4 } and { 2, 3, 4 } leave { 2, 4 }.
    // The user's default counts only inside that overlap.
    const std::vector<Case> cases = {
        { "types of both the user and the company; the user's default", { 1, 2, 4 }, rights({ 2, 3, 4 }, 4), true,
            { 2, 4 }, 4 },
        { "a default the company does not use: the first allowed", { 1, 2 }, rights({ 1, 2, 3 }, 3), true,
            { 1, 2 }, 1 },
        { "a user id not in USERS: none", { 1, 2 }, std::nullopt, true, {}, 0 },
        { "no user id: the company's types", { 2, 3 }, std::nullopt, false, { 2, 3 }, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        open(c.companyTypes, { 1, 1, 1, 1 }, c.user);
        // SetUp runs once for the whole table, not per row, so the row that clears the user id
        // belongs at the end.
        if (!c.withUserId)
            UserID.clear();
        const OrderTypeSelection selection({});
        EXPECT_EQ(selection.AllowedTypes(), c.allowed);
        EXPECT_EQ(selection.ChosenType(), c.preselected);
    }
}

TEST_F(OrderTypeSelectionTest, NumberWithoutShowingForOneTypeWithoutPanels)
{
    struct Case {
        const char* description;
        int type;
        std::vector<int> methods;
        QVariantMap control;
        const char* number;
    };
    // The methods are listed by type, starting at type 1, so { 1, 5, 1, 1 } gives the blanket
    // order, type 2, method 5.
    const std::vector<Case> cases = {
        { "method 1", 1, { 1, 1, 1, 1 }, {}, "000040" },
        { "method 3: the user's sequence", 1, { 3, 1, 1, 1 }, {}, "JS/009" },
        { "method 5: the blanket sequence", 2, { 1, 5, 1, 1 }, {}, "B-005" },
        { "method 1 for a blanket order: the purchase-order sequence", 2, { 1, 1, 1, 1 }, {}, "000040" },
        { "method 4 without a job separator: no panel, the purchase-order sequence", 1, { 4, 1, 1, 1 },
            { { str("jobinclength"), 3 } }, "000040" },
        { "any other method: no number", 3, { 1, 1, 9, 1 }, {}, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        open({ c.type }, c.methods, rights({ 1, 2, 3, 4 }, 0), c.control);
        OrderTypeSelection selection({});
        ASSERT_TRUE(selection.ClosesWithoutShowing());
        const OrderTypeResult& result = selection.AssignWithoutShowing();
        EXPECT_EQ(result.NewOrderNumber, str(c.number));
        EXPECT_EQ(result.NewOrderType, c.type);
        // The flag is true even for the row with an empty number: it tells that the assignment
        // ran, not that it produced a number.
        EXPECT_TRUE(result.OrderNumberAssigned);
        EXPECT_EQ(result.NumberingJob, QString());
    }
}

TEST_F(OrderTypeSelectionTest, PanelsAskForJobOrLocation)
{
    // Type 1 numbers by location and type 2 by job. The separator and the length of 3 shape the
    // job's number, 1200-001.
    open({ 1, 2, 3 }, { 2, 4, 1, 1 }, rights({ 1, 2, 3 }, 1),
        { { str("jobsep"), str("-") }, { str("jobinclength"), 3 } });
    JCPresent = true;
    OrderTypeSelection selection({});
    EXPECT_TRUE(selection.LocationPanelShown());
    EXPECT_FALSE(selection.ClosesWithoutShowing());
    try {
        selection.Accept({}, str("  "));
        FAIL() << "a blank location was taken";
    } catch (const EOrderTypeEntry& refused) {
        EXPECT_EQ(refused.field(), EOrderTypeEntry::Field::Location);
        EXPECT_EQ(refused.message(), str("Location cannot be blank."));
    }
    // A refused entry leaves the result unassigned and the selection usable, so the next Accept
    // can succeed on the same object.
    EXPECT_FALSE(selection.Result().OrderNumberAssigned);
    EXPECT_EQ(selection.Accept({}, str("MAIN")).NewOrderNumber, str("MN-0002"));
    EXPECT_EQ(selection.Result().NewOrderLocation, str("MAIN"));

    selection.ChooseType(OrderType::Blanket);
    EXPECT_TRUE(selection.JobPanelShown());
    EXPECT_FALSE(selection.LocationPanelShown());
    try {
        selection.Accept(str(" "), {});
        FAIL() << "a blank job was taken";
    } catch (const EOrderTypeEntry& refused) {
        EXPECT_EQ(refused.field(), EOrderTypeEntry::Field::Job);
        EXPECT_EQ(refused.message(), str("Job Number cannot be blank."));
    }
    const OrderTypeResult& result = selection.Accept(str("1200"), {});
    EXPECT_EQ(result.NewOrderNumber, str("1200-001"));
    EXPECT_EQ(result.NewOrderType, OrderType::Blanket);
    EXPECT_EQ(result.NumberingJob.trimmed(), str("1200"));
}

TEST_F(OrderTypeSelectionTest, TypedNumberIsTakenWhateverTheMethod)
{
    open({ 1 }, { 2, 1, 1, 1 }, rights({ 1 }, 1));
    // The typed number wins over the MN-0002 that MAIN would give, though the location panel is
    // still shown.
    OrderTypeSelection selection(str("MY-ORDER"));
    EXPECT_TRUE(selection.LocationPanelShown());
    const OrderTypeResult& result = selection.Accept({}, str("MAIN"));
    EXPECT_EQ(result.NewOrderNumber, str("MY-ORDER"));
}

TEST_F(OrderTypeSelectionTest, LocationMethodFallsBackToTheCompanyDefault)
{
    open({ 1 }, { 2, 1, 1, 1 }, rights({ 1 }, 1));
    CtlDefaultLocation = str("MAIN");
    OrderTypeSelection selection({});
    // Called directly with a blank location, this takes the company default where Accept would
    // refuse the blank.
    selection.AssignOrderNumber({}, {});
    EXPECT_EQ(selection.Result().NewOrderNumber, str("MN-0002"));
}

}
