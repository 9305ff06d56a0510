/*
 * Types codes into the fields of a purchase order line and checks what the line takes, what it
 * refuses and what each accepted code fills in elsewhere. The fixture opens POEntryData on a
 * sample company, starts an order for ACME and leaves one line in insert state. Assigning to a
 * field runs its checks, so a test enters values and then reads the line back or catches the
 * exception. Questions to the user are raised during that assignment or during Post, so their
 * scripted answers must be queued beforehand. Rights such as MayAddCostCodes are globals, which a
 * test sets before the entry that depends on them.
 */
#include "orders/POEntryData.h"

#include <optional>

#include <gtest/gtest.h>

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/HostAccountRules.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TypedLineJobs.h"

namespace {

// POEntryData takes a view in its constructor and reports to it. With each callback empty, order
// entry runs without a form, and the tests look at the datasets instead.
class SilentView final : public POEntryView {
public:
    void ShowOrderNumber(const QString&) override { }
    void SetNewButtonsEnabled(bool) override { }
    void ShowTypePanels(const QString&) override { }
    void FocusVendor() override { }
    void FocusOrderNumber(bool) override { }
};

// One value to type into a line column. The field name is only pointed to, not owned, so it must
// outlive the entry; the tests pass string literals.
struct Entry {
    const char* field;
    QString value;
};

// Order entry on the sample company with the host's own account, tax and
// code rules, on a new order from ACME with one line being inserted.
class POLineCodeChecksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        entry = std::make_unique<POEntryData>(QZDM->KQDATA, view);
        entry->Open();
        // On failure ASSERT_TRUE leaves SetUp at once. GoogleTest then skips the test body but
        // still runs TearDown.
        ASSERT_TRUE(entry->StartNewOrder(QString()));
        entry->POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
        entry->POHeader.Post();
        // The line is appended last and left unposted, so that each test can type straight into
        // it.
        entry->PODetail.Append();
    }
    // Drops the line still being inserted or edited before the datasets close. The script's
    // failures are read last, so that a question raised during closing counts as well.
    void TearDown() override
    {
        entry->PODetail.Cancel();
        entry->CloseDown();
        entry.reset();
        EXPECT_EQ(script.failures(), QStringList());
    }
    // A refused code leaves here as an exception. Tests that expect a refusal go through refusal()
    // instead; an unexpected one ends the test as failed.
    void enter(const Entry& e) { line(e.field).SetAsString(e.value); }
    // Appends a row to a table of the purchasing data (items, item sets).
    static void addRow(TtbTable& table, const QVariantMap& values)
    {
        const TableScope scope(table);
        table.Append();
        // QVariantMap iterates in key order, not in the order written in the test, so the fields
        // are set alphabetically.
        for (auto it = values.begin(); it != values.end(); ++it)
            table.FieldByName(it.key()).SetValue(it.value());
        table.Post();
    }
    // The code and description are inserted after the caller's values and replace entries of the
    // same name. Item SLAB, for example, gets the description "SLAB item". No class is set, which
    // is why tests that use these items give a standing answer to the "invalid class" message.
    static void addItem(const QString& item, const QVariantMap& values)
    {
        QVariantMap row = values;
        row.insert(QStringLiteral("itemcode"), item);
        row.insert(QStringLiteral("itemdescription"), QString(item + QStringLiteral(" item")));
        addRow(QZDM->Items, row);
    }
    // Empties just these nine code columns. Description, quantity and amounts are not touched
    // here, so a test that reads them after clearLine may see what an earlier entry left.
    void clearLine()
    {
        for (const char* name : { "job", "extra", "emwoid", "equipment", "equipcostcode", "costcode",
                 "category", "glaccount", "itemcode" })
            line(name).Clear();
    }
    // Refers to the field of the current record, so the result follows the dataset when a test
    // moves through the stored lines.
    TField& line(const char* name) { return entry->PODetail.FieldByName(QLatin1String(name)); }
    // The message a refused entry gives; empty when it was taken.
    QString refusal(const Entry& e)
    {
        try {
            enter(e);
        } catch (const EAbort&) {
            // Handlers are tried in order, so EAbort has to come before the general Exception. It
            // carries no message for the user; the text in parentheses keeps an entry the user
            // gave up apart from an accepted one, which returns an empty string.
            return QStringLiteral("(abandoned)");
        } catch (const Exception& error) {
            return error.message();
        }
        return {};
    }

    // Members are constructed in this order and destroyed in reverse. The script must exist before
    // the installation that refers to it, and both are in place before the company and the order
    // entry that may ask questions.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    SilentView view;
    std::unique_ptr<POEntryData> entry;
};

TEST_F(POLineCodeChecksTest, CodesNotFitForTheLineAreRefusedWithTheirMessages)
{
    // With the right to add off, an unknown cost code or extra is refused outright. With it on,
    // the user is asked whether to add it, as the later tests show.
    MayAddJobs = false;
    MayAddCostCodes = false;
    MayAddExtras = false;
    // A precondition of the whole table: if it does not hold, the test ends here instead of
    // failing row by row.
    ASSERT_TRUE(EMPresent);
    const Entry jobLine { "job", QStringLiteral("24-1002") };
    const Entry equipmentLine { "equipment", QStringLiteral("EXC-002") };
    // Each row lists the entries that prepare the line, the entry to be refused and the exact
    // message expected. The same code can be refused for different reasons depending on the
    // preparation: a cost code without a job fails on the missing job, an unknown one with a job
    // fails on the code itself.
    const struct {
        std::vector<Entry> before;
        Entry entered;
        QString message;
    } cases[] = {
        { {}, { "job", QStringLiteral("99-9999") }, QStringLiteral("Job does not exist!") },
        { {}, { "job", QStringLiteral("23-0950") },
            QStringLiteral("This job is closed and can not accept entries.") },
        { { equipmentLine }, jobLine,
            QStringLiteral("This is an equipment line and therefore cannot contain job information") },
        { {}, { "extra", QStringLiteral("1") }, QStringLiteral("You cannot enter an extra without a job.") },
        { { { "job", QStringLiteral("24-1001") } }, { "extra", QStringLiteral("7") },
            QStringLiteral("Extra not valid for this Job.") },
        { {}, { "costcode", QStringLiteral("03-30-100") },
            QStringLiteral("You cannot enter a costcode without a job.") },
        { { jobLine }, { "costcode", QStringLiteral("03-30-999") },
            QStringLiteral("Cost Code does not exist!") },
        { {}, { "category", QStringLiteral("MAT") },
            QStringLiteral("You cannot enter a category without a job.") },
        { { jobLine, { "costcode", QStringLiteral("03-30-100") } }, { "category", QStringLiteral("XYZ") },
            QStringLiteral("Invalid Category. Please use a standard category.") },
        { {}, { "equipment", QStringLiteral("EXC-999") }, QStringLiteral("Equipment does not exist!") },
        { { jobLine }, equipmentLine,
            QStringLiteral("This is a Job line and therefore cannot be used for equipment.") },
        { {}, { "equipcostcode", QStringLiteral("02-20") },
            QStringLiteral("You need to have an Equipment code first.") },
        { { equipmentLine }, { "equipcostcode", QStringLiteral("09-90") },
            QStringLiteral("Equipment Cost Code does not exist!") },
        { { jobLine }, { "emwoid", QStringLiteral("WO-1001") },
            QStringLiteral("This is a Job line and therefore cannot be used for equipment.") },
        // Work order numbers match exactly.
        { {}, { "emwoid", QStringLiteral("wo-1001") },
            QStringLiteral("This is not a valid Work Order ID number") },
        { {}, { "glaccount", QStringLiteral("01-10-51999.00") },
            QStringLiteral("Account ") + FormatGLAccount(QStringLiteral("01-10-51999.00"))
                + QStringLiteral(" does not exist!") },
    };
    for (const auto& c : cases) {
        clearLine();
        for (const Entry& e : c.before)
            enter(e);
        // Read after the preparing entries, because one code can fill other columns, as a work
        // order does with the equipment.
        const QString before = line(c.entered.field).AsString();
        EXPECT_EQ(refusal(c.entered), c.message) << c.entered.field << " " << c.entered.value.toStdString();
        // A refusal must also leave the old value in the field; the refused text may not stay
        // behind.
        EXPECT_EQ(line(c.entered.field).AsString(), before) << c.entered.field;
    }
}

// The cases and the way an outcome is determined come from the shared test support. This test
// supplies only the action that types a job into an order line, so the line is held to the shared
// table of outcomes.
TEST_F(POLineCodeChecksTest, TypedJobsAreCheckedAsOnEveryLine)
{
    for (const testsupport::TypedLineJob& c : testsupport::kTypedLineJobs) {
        SCOPED_TRACE(c.typed);
        // Equipment or an extra left on the line would influence the job check, so each case
        // starts from empty codes.
        clearLine();
        EXPECT_EQ(testsupport::JobCheckOutcome(script, [&](const QString& job) { line("job").SetAsString(job); }, c.typed),
            c.outcome);
    }
}

// Codes are typed in their short form and must come back as the host's Format functions write
// them. The order of entries matters: an equipment cost code needs an equipment code first, and a
// cost code needs a job.
TEST_F(POLineCodeChecksTest, CodesFoundOnlyInKeyFormAreStoredInKeyForm)
{
    enter({ "equipment", QStringLiteral("EXC-002") });
    EXPECT_EQ(line("equipment").AsString(), FormatEquipment(QStringLiteral("EXC-002")));
    enter({ "equipcostcode", QStringLiteral("02-20") });
    EXPECT_EQ(line("equipcostcode").AsString(), FormatEquipCostCode(QStringLiteral("02-20")));
    // Nothing typed a description, so this one was brought by the equipment cost code.
    EXPECT_EQ(line("description").AsString(), QStringLiteral("Tires"));
    enter({ "glaccount", QStringLiteral("01-10-54000.00") });
    EXPECT_EQ(line("glaccount").AsString(), FormatGLAccount(QStringLiteral("01-10-54000.00")));

    // A job is refused while the line holds equipment. Clearing the equipment code alone is
    // enough; its cost code and the account are still filled when the job is entered.
    line("equipment").Clear();
    enter({ "job", QStringLiteral("24-1002") });
    EXPECT_EQ(line("job").AsString(), FormatJob(QStringLiteral("24-1002")));
    enter({ "costcode", QStringLiteral("03-30-100") });
    EXPECT_EQ(line("costcode").AsString(), FormatCostCode(QStringLiteral("03-30-100")));
}

TEST_F(POLineCodeChecksTest, AStandardCostCodeIsAddedToTheJobAfterAskingUnlessTheItemsCodeWasAccepted)
{
    MayAddCostCodes = true;
    const QString question = QStringLiteral("Cost Code 03-30-200 is not valid for this job.\rDo you want to add it from the standard list?");
    enter({ "job", QStringLiteral("24-1002") });
    // Queued before the entry, because the question comes up while the field is being assigned.
    script.answer(DialogButton::No, question);
    EXPECT_EQ(refusal({ "costcode", QStringLiteral("03-30-200") }), QStringLiteral("(abandoned)"));
    // The result is a code rather than a yes or no: 3 while the cost code is only in the standard
    // list, 1 once the job has it. Still 3 here, so answering No added nothing.
    EXPECT_EQ(KQJCDM->CostCodeExists(QStringLiteral("24-1002"), {}, QStringLiteral("03-30-200")), 3);

    // Set by hand to the state after the user has accepted an item's cost code. No answer is
    // scripted for the next entry, so a second question would show up as a script failure.
    entry->LineFlags.ItemCostCodeAccepted = true;
    enter({ "costcode", QStringLiteral("03-30-200") });
    // The acceptance holds for one cost code only: using it switches the flag off, and the next
    // unknown code is asked about again.
    EXPECT_FALSE(entry->LineFlags.ItemCostCodeAccepted);
    EXPECT_EQ(KQJCDM->CostCodeExists(QStringLiteral("24-1002"), {}, QStringLiteral("03-30-200")), 1);
    EXPECT_EQ(line("costcode").AsString(), FormatCostCode(QStringLiteral("03-30-200")));
    EXPECT_EQ(script.pendingSteps(), 0);
}

}

namespace {

TEST_F(POLineCodeChecksTest, AJobLineTakesItsAccountAndTaxGroupFromTheHost)
{
    enter({ "job", QStringLiteral("24-1002") });
    enter({ "costcode", QStringLiteral("03-30-100") });
    // A standing answer, not a single queued one, so the entry may ask about adding the category
    // as often as it needs to.
    script.answerEvery(QStringLiteral("Add category"), DialogButton::Yes);
    enter({ "category", QStringLiteral("MAT") });
    line("origextendedvalue").SetAsFloat(200);
    // Materials of the job: the cost type's account of account group A, the job's materials tax group.
    EXPECT_EQ(line("glaccount").AsString(), FormatGLAccount(QStringLiteral("01-10-51000.00")));
    EXPECT_EQ(line("taxgroup").AsString(), QStringLiteral("ORT"));
    // 15 on a line value of 200 is a rate of 7.5 percent.
    EXPECT_EQ(line("taxamount").AsFloat(), 15.0);

    // Stored through the host's budget and account checks.
    line("description").SetAsString(QStringLiteral("Rebar"));
    entry->PODetail.Post();
    EXPECT_EQ(entry->PODetail.State(), TDataSetState::dsBrowse);
    // Posting carries the line's tax into the header. With one line stored, the header total
    // equals that line's 15.
    EXPECT_EQ(entry->POHeader.FieldByName(QStringLiteral("taxtotal")).AsFloat(), 15.0);
    // Brings the dataset back to insert, the state SetUp left it in and TearDown cancels.
    entry->PODetail.Append();
}

}

namespace {

// Adding an extra takes two consents: the user must answer Ok, and then the AddExtra hook must
// return true. The three attempts fail at the first, fail at the second and pass both.
TEST_F(POLineCodeChecksTest, AnExtraTheJobLacksIsAddedAfterAsking)
{
    MayAddExtras = true;
    const QString job = QStringLiteral("24-1001");
    const auto question = [](const char* extra) -> QString {
        return QStringLiteral("Extra ") + QLatin1String(extra)
            + QStringLiteral(" does not exist do you want to add it?");
    };
    QStringList offered;
    // Notes each call and creates only extra 8. For 7 the comparison is false, so AppendExtra is
    // not reached and the hook reports failure. The extra arrives in key form, hence the
    // comparison with FormatExtra.
    entry->AddExtra = [&](const QString& forJob, const QString& extra) {
        offered << forJob + u'|' + extra;
        return extra == FormatExtra(QStringLiteral("8"))
            && KQJCDM->AppendExtra(forJob, extra, QStringLiteral("Phase 8"));
    };
    enter({ "job", job });
    // The job already has extra 2, so it is taken without a question. It also serves as the old
    // value the refused attempts below must preserve.
    enter({ "extra", QStringLiteral("2") });
    EXPECT_EQ(line("extra").AsString(), FormatExtra(QStringLiteral("2")));

    script.answer(DialogButton::Cancel, question("7"));
    EXPECT_EQ(refusal({ "extra", QStringLiteral("7") }), QStringLiteral("(abandoned)"));
    // After Cancel the hook may not have been called at all.
    EXPECT_EQ(offered, QStringList());
    script.answer(DialogButton::Ok, question("7"));
    // This time the user agrees but the hook returns false. The entry is abandoned just the same,
    // and extra 2 stays on the line.
    EXPECT_EQ(refusal({ "extra", QStringLiteral("7") }), QStringLiteral("(abandoned)"));
    EXPECT_EQ(line("extra").AsString(), FormatExtra(QStringLiteral("2")));

    script.answer(DialogButton::Ok, question("8"));
    enter({ "extra", QStringLiteral("8") });
    EXPECT_EQ(line("extra").AsString(), FormatExtra(QStringLiteral("8")));
    EXPECT_EQ(KQJCDM->ExtraExists(job, QStringLiteral("8")), 1);
    const QString jobKey = FormatJob(job);
    // Two calls in all, for 7 after Ok and for 8. Neither the cancelled question nor the existing
    // extra 2 reached the hook.
    EXPECT_EQ(offered,
        QStringList({ jobKey + u'|' + FormatExtra(QStringLiteral("7")),
            jobKey + u'|' + FormatExtra(QStringLiteral("8")) }));
    EXPECT_EQ(script.pendingSteps(), 0);
}

TEST_F(POLineCodeChecksTest, AWorkOrderBringsItsEquipmentAndMustExistAlsoOnCopiedLines)
{
    // Only the work order is typed; the equipment and its cost code both come from it.
    enter({ "emwoid", QStringLiteral("WO-1002") });
    EXPECT_EQ(line("equipment").AsString(), FormatEquipment(QStringLiteral("EXC-002")));
    EXPECT_EQ(line("equipcostcode").AsString(), FormatEquipCostCode(QStringLiteral("0120")));

    // Copied lines: a job does not stand in the way, an unknown work order does.
    clearLine();
    // Starts after clearLine, so the columns are emptied in normal mode and copy mode covers only
    // the entries below.
    const ScopedFlag copying(entry->LineFlags.CopyModeFlag);
    enter({ "job", QStringLiteral("24-1002") });
    EXPECT_EQ(refusal({ "emwoid", QStringLiteral("WO-9999") }),
        QStringLiteral("This is not a valid Work Order ID number"));
    // Outside copy mode the same work order on a job line is refused as "This is a Job line and
    // therefore cannot be used for equipment." Here the empty result means it was taken, and its
    // equipment TRK-001 joins the job on the line.
    EXPECT_EQ(refusal({ "emwoid", QStringLiteral("WO-1001") }), QString());
    EXPECT_EQ(line("equipment").AsString(), FormatEquipment(QStringLiteral("TRK-001")));
}

TEST_F(POLineCodeChecksTest, AnItemOnAJobLineBringsItsDefaultCostCode)
{
    MayAddCostCodes = true;
    // The three items cover the possible defaults: FRAME's code is already on the job, SLAB's is
    // only in the standard list, and PLAIN has none.
    addItem(QStringLiteral("FRAME"), { { QStringLiteral("defaultcostcode"), QStringLiteral("06-10-100") } });
    addItem(QStringLiteral("SLAB"), { { QStringLiteral("defaultcostcode"), QStringLiteral("03-30-200") } });
    addItem(QStringLiteral("PLAIN"), {});
    script.answerEvery(QStringLiteral("invalid class"), DialogButton::Ok);
    const QString question = QStringLiteral(
        "Cost Code 03-30-200 is not valid for this job.\rDo you want to add it from the standard list?");
    const struct {
        QString item;
        // Empty when no question is expected. If one came up all the same, it would find no
        // scripted answer.
        std::optional<DialogButton> answer;
        QString costCode;
    } cases[] = {
        { QStringLiteral("FRAME"), std::nullopt, FormatCostCode(QStringLiteral("06-10-100")) },
        { QStringLiteral("PLAIN"), std::nullopt, QString() },
        { QStringLiteral("SLAB"), DialogButton::No, QString() },
        // Accepted: the cost-code check adds it to the job without asking again.
        { QStringLiteral("SLAB"), DialogButton::Yes, FormatCostCode(QStringLiteral("03-30-200")) },
    };
    // The job goes in first, since an item brings its cost code as it is entered on a job line.
    enter({ "job", QStringLiteral("24-1002") });
    for (const auto& c : cases) {
        line("itemcode").Clear();
        // PLAIN expects an empty cost code, and FRAME's could otherwise still be there. The SLAB
        // rows must also keep their order: after Yes the job has the code, and No could no longer
        // be asked.
        line("costcode").Clear();
        // Set to true on purpose, so that the check below sees who clears it. FRAME and PLAIN ask
        // nothing and leave it true; both SLAB rows end with false, after No because it was
        // declined and after Yes because the cost code check used it up.
        entry->LineFlags.ItemCostCodeAccepted = true;
        if (c.answer)
            script.answer(*c.answer, question);
        enter({ "itemcode", c.item });
        EXPECT_EQ(line("costcode").AsString(), c.costCode) << c.item.toStdString();
        EXPECT_EQ(entry->LineFlags.ItemCostCodeAccepted, !c.answer) << c.item.toStdString();
    }
    EXPECT_EQ(KQJCDM->CostCodeExists(QStringLiteral("24-1002"), {}, QStringLiteral("03-30-200")), 1);
    EXPECT_EQ(script.pendingSteps(), 0);
}

// Calls the column-enter rules directly, as a move into the column would. They offer a default for
// an empty column, whereas the previous test covers defaults brought by typing the item.
TEST_F(POLineCodeChecksTest, EnteringACodeColumnOffersTheDefaults)
{
    addItem(QStringLiteral("SLAB"), { { QStringLiteral("defaultcostcode"), QStringLiteral("03-30-200") } });
    addItem(QStringLiteral("OIL"), { { QStringLiteral("defaulteqcostcode"), QStringLiteral("01-20") } });
    addItem(QStringLiteral("ODD"), { { QStringLiteral("defaulteqcostcode"), QStringLiteral("09-90") } });
    script.answerEvery(QStringLiteral("invalid class"), DialogButton::Ok);
    POLineRules& rules = *entry->LineRules;

    // Without an item the vendor's cost code and category (ACME: 06-10-100, MAT), and the cost code's
    // description.
    enter({ "job", QStringLiteral("24-1002") });
    rules.CostCodeColumnEnter();
    EXPECT_EQ(line("costcode").AsString(), FormatCostCode(QStringLiteral("06-10-100")));
    rules.CategoryColumnEnter();
    EXPECT_EQ(line("description").AsString(), QStringLiteral("Wall Framing"));
    EXPECT_EQ(line("category").AsString(), QStringLiteral("MAT"));

    // The item's cost code comes first; one the job lacks is offered only to a user who may add cost codes.
    clearLine();
    // The item is entered before the job. On a line without a job it does not bring its cost code,
    // so the column is still empty when the rule runs.
    enter({ "itemcode", QStringLiteral("SLAB") });
    enter({ "job", QStringLiteral("24-1002") });
    MayAddCostCodes = false;
    rules.CostCodeColumnEnter();
    // No answer was queued, so this also shows that without the right the user is not even asked.
    EXPECT_EQ(line("costcode").AsString(), QString());
    MayAddCostCodes = true;
    script.answer(DialogButton::Yes,
        QStringLiteral(
            "Cost Code 03-30-200 is not valid for this job.\rDo you want to add it from the standard list?"));
    rules.CostCodeColumnEnter();
    EXPECT_EQ(line("costcode").AsString(), FormatCostCode(QStringLiteral("03-30-200")));

    // The item's equipment cost code when it is a standard one.
    for (const auto& [item, expected] : { std::pair { QStringLiteral("ODD"), QString() },
             std::pair { QStringLiteral("OIL"), FormatEquipCostCode(QStringLiteral("01-20")) } }) {
        // ODD's default 09-90 is not a standard equipment cost code and is left out. The loop ends
        // on OIL, so the line posted below has equipment together with its cost code.
        clearLine();
        enter({ "itemcode", item });
        enter({ "equipment", QStringLiteral("EXC-002") });
        rules.EquipCostCodeColumnEnter();
        EXPECT_EQ(line("equipcostcode").AsString(), expected) << item.toStdString();
    }

    // A stored line is taken into edit by the category column.
    entry->PODetail.Post();
    EXPECT_EQ(entry->PODetail.State(), TDataSetState::dsBrowse);
    rules.CategoryColumnEnter();
    EXPECT_EQ(entry->PODetail.State(), TDataSetState::dsEdit);
    EXPECT_EQ(script.pendingSteps(), 0);
}

// Posting the KIT line asks whether to add the set's components and then writes a line for each. A
// component uses its own default cost code but the category of the set's line, and both are
// created on the job where they are lacking.
TEST_F(POLineCodeChecksTest, ItemSetComponentsFindTheirCostCodeAndCategoryOnTheJob)
{
    MayAddCostCodes = true;
    // The item master keeps cost codes in the host's key form.
    addItem(QStringLiteral("KIT"), {});
    addItem(QStringLiteral("SLAB"),
        { { QStringLiteral("defaultcostcode"), FormatCostCode(QStringLiteral("03-30-200")) } });
    addItem(QStringLiteral("ODD"), { { QStringLiteral("defaultcostcode"), QStringLiteral("77-77-777") } });
    for (const char* component : { "SLAB", "ODD" })
        addRow(QZDM->icItmset,
            { { QStringLiteral("itemcode"), QStringLiteral("KIT") },
                { QStringLiteral("setitem"), QLatin1String(component) }, { QStringLiteral("setqty"), 1 } });
    script.answerEvery(QStringLiteral("invalid class"), DialogButton::Ok);
    enter({ "job", QStringLiteral("24-1002") });
    enter({ "costcode", QStringLiteral("06-10-100") });
    enter({ "category", QStringLiteral("MAT") });
    enter({ "itemcode", QStringLiteral("KIT") });
    line("origqtyordered").SetAsFloat(1);
    // The only queued question. SLAB's cost code is added to the job without asking, unlike when
    // the item is typed by hand.
    script.answer(DialogButton::Ok,
        QStringLiteral("Item KIT has associated items. Would you like to add these to the order."));
    entry->PODetail.Post();

    const QString job = QStringLiteral("24-1002");
    const QString slabCode = QStringLiteral("03-30-200");
    EXPECT_EQ(KQJCDM->CostCodeExists(job, {}, slabCode), 1);
    // MAT was typed only on the KIT line, under another cost code, so the set posting created it
    // under SLAB's code.
    EXPECT_EQ(CheckJobCategory(job, {}, slabCode, QStringLiteral("MAT")), 1);
    // The code that cannot be created leaves its component line marked.
    QStringList componentCodes;
    for (entry->PODetail.First(); !entry->PODetail.Eof(); entry->PODetail.Next())
        componentCodes << line("itemcode").AsString() + u'=' + line("costcode").AsString();
    // Sorted so that the comparison does not depend on the order in which the lines are stored.
    componentCodes.sort();
    EXPECT_EQ(componentCodes,
        QStringList({ QStringLiteral("KIT=") + FormatCostCode(QStringLiteral("06-10-100")),
            QStringLiteral("ODD=ERROR"), QStringLiteral("SLAB=") + FormatCostCode(slabCode) }));
    EXPECT_EQ(script.pendingSteps(), 0);
    entry->PODetail.Append();
}

}
