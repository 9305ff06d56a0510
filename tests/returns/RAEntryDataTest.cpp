/*
 * Drives the return-authorization data object against a sample company and checks what it stores,
 * works out, asks and refuses. The fixture opens the object anew for each test; the tests set
 * header and line fields, and the rules answer through those field changes and through Post.
 * Dialog answers are queued in the script before the step that asks, and separate tables on the
 * same database read or change the stored rows beside the object. Several tests switch global
 * rights or settings, which all tests share, and put the old value back at their end.
 */
#include "returns/RAEntryData.h"

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/ScriptedDialogService.h"
#include "returns/RAInquiryTree.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/returns/ReturnsTestRows.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TypedLineJobs.h"

namespace {

using fieldaccess::fieldOf;

class RAEntryDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook belongs to this one object. A test that builds a new RAEntryData starts without
        // it and has to set the hooks it needs before Open.
        data = std::make_unique<RAEntryData>(QZDM->KQDATA, view);
        data->LineHooks.FocusLineColumn = [this](const QString& column) { focused = column; };
        // Open already leaves the header on a new, unsaved record, so tests can set the vendor
        // without calling NewRA first.
        data->Open();
    }
    void TearDown() override
    {
        // The object goes first because its hook writes to focused, which is declared after data
        // and would otherwise be destroyed before it. The script is checked last, when the object
        // can no longer ask for anything.
        data.reset();
        EXPECT_EQ(script.failures(), QStringList());
    }
    std::string refusal(const std::function<void()>& step) { return testsupport::refusalOf(step); }

    // A stored, open RA of ACME.
    QString storeAcmeRA()
    {
        // Relies on the header being in insert state, as it is after Open, NewRA or a completed
        // DeleteRA. The number is assigned by Post, so it can be read only afterwards.
        fieldOf(data->RAHeader, "vendor").SetAsString(QStringLiteral("ACME"));
        data->RAHeader.Post();
        return data->RANumber();
    }
    int typeNamed(const char* name) { return ReturnTypeByName(data->State.ReturnTypes, QLatin1String(name)); }
    // A line with a return type and these values, not yet stored.
    void newLine(const std::vector<std::pair<const char*, QVariant>>& values)
    {
        // Leaves the line open, so the caller has to end it with Post or Cancel. The return type
        // is set first because a line without one is refused on Post; the other values follow in
        // the order given, and each can set off the rules of its field.
        data->RADetail.Append();
        fieldOf(data->RADetail, "racode").SetAsInteger(typeNamed("DAMAGED"));
        for (const auto& [name, value] : values)
            fieldOf(data->RADetail, name).SetValue(value);
    }
    int count(const char* file, const char* keyField, const QVariant& key)
    {
        // Counts through a table of its own, so the result shows what is stored and not what the
        // object still holds in an unsaved record. The range starts and ends at the same key,
        // which leaves just the rows equal to it; keyField must therefore be usable as an index of
        // that file.
        TtbTable table(&QZDM->KQDATA);
        table.SetTableName(QLatin1String(file));
        table.SetIndexFieldNames(QLatin1String(keyField));
        table.Open();
        table.SetRange({ key }, { key });
        return table.RecordCount();
    }
    void append(const char* file, const returnstest::Values& values) { returnstest::appendRow(file, values); }
    // Order 000120 of ACME: the anchors, the lumber on job 24-1002 and a
    // line charged to an account, as order entry stores them.
    void storeSampleOrder(const QString& lumberLocation = QString(),
        const QString& lumberCostCode = QStringLiteral("06-10-100"),
        const QString& order = QStringLiteral("000120"))
    {
        // The parameters let a test plant a code that cannot be found: a bad cost code is copied
        // with an error mark, while a bad location makes the whole copy fail.
        company.appendOrder(
            { { QStringLiteral("ponumber"), order }, { QStringLiteral("supplier"), QStringLiteral("ACME") },
                { QStringLiteral("potype"), QStringLiteral("1") } });
        // The line number is built from the order number, so a second sample order does not
        // collide: 000120 gives 1201 and 1202, 000121 gives 1211 and 1212. Here 12 boxes at 18.00
        // make 216.00, and the conversion factor 10 makes them 120 units.
        append("podetail",
            { { "ponumber", order }, { "polineno", order.toInt() * 10 + 1 }, { "poline", 1 },
                { "itemcode", "ANCHOR-1/2" }, { "location", "MAIN" }, { "origqtyordered", 12 },
                { "unitofmeasure", "BOX" }, { "conversionfactor", 10 }, { "unitrate", 18.0 },
                { "origextendedvalue", 216.0 }, { "glaccount", "01-10-14000.00" },
                { "description", "Wedge Anchor 1/2 x 4-1/4 in" } });
        // 120 pieces at 6.85 make 822.00. Together with the anchors the order comes to 1038.00,
        // the header total expected after a copy.
        append("podetail",
            { { "ponumber", order }, { "polineno", order.toInt() * 10 + 2 }, { "poline", 2 },
                { "job", FormatJob(QStringLiteral("24-1002")) }, { "costcode", lumberCostCode },
                { "category", "MAT" }, { "location", lumberLocation }, { "origqtyordered", 120 },
                { "conversionfactor", 1 }, { "unitrate", 6.85 }, { "origextendedvalue", 822.0 },
                { "glaccount", "01-10-55000.00" }, { "description", "2x6x10 SPF framing lumber" } });
    }
    void setStoredStatus(const QString& number, int status)
    {
        // Another workstation (a receipt) changes the stored record.
        TtbTable other(&QZDM->KQDATA);
        other.SetTableName(QStringLiteral("raheader"));
        other.Open();
        // A failed ASSERT leaves only this helper; the calling test would carry on with the status
        // unchanged.
        ASSERT_TRUE(other.FindKey({ number }));
        other.Edit();
        other.FieldByName(QStringLiteral("status")).SetAsInteger(status);
        other.Post();
    }

    // The order of these members matters: installation is built from script, so script has to
    // exist before it and outlive it.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    RAEntryView view;
    // Held by pointer so that a test can drop the object and build another with different hooks.
    std::unique_ptr<RAEntryData> data;
    // The column last named by the focus hook, by which a test sees where a refused line sends the
    // user.
    QString focused;
};

TEST_F(RAEntryDataTest, ANewRAIsNumberedWhenStoredWithAVendorAndAnEmptyOneLeavesNothing)
{
    EXPECT_EQ(data->RAHeader.State(), TDataSetState::dsInsert);
    EXPECT_EQ(data->Status(), 1);
    // Moving away from an untouched new header discards it. As no other RA is stored, the dataset
    // is then empty, and NewRA is needed before a vendor can be entered.
    data->GoFirst();
    EXPECT_EQ(count("raheader", "ranumber", QStringLiteral("RA0000000001")), 0);
    EXPECT_TRUE(data->RAHeader.IsEmpty());

    data->NewRA();
    fieldOf(data->RAHeader, "vendor").SetAsString(QStringLiteral("acme"));
    // The vendor code is formatted, and name and terms are filled in, as soon as the field is set,
    // before anything is posted.
    EXPECT_EQ(fieldOf(data->RAHeader, "vendor").AsString(), FormatVendor(QStringLiteral("acme")));
    EXPECT_FALSE(fieldOf(data->RAHeader, "vendorname").AsString().isEmpty());
    EXPECT_EQ(fieldOf(data->RAHeader, "raterms").AsString(), QStringLiteral("30"));
    data->RAHeader.Post();
    // Still the first number: the discarded record above did not use one up.
    EXPECT_EQ(data->RANumber(), QStringLiteral("RA0000000001"));
    EXPECT_EQ(fieldOf(data->RAHeader, "radate").AsDate(), QDate::currentDate());
    // With this right off, an unknown vendor is refused outright with a text. The switch is
    // global, so its value is kept and put back.
    const bool mayAdd = MayAddVendors;
    MayAddVendors = false;
    data->RAHeader.Edit();
    EXPECT_EQ(refusal([&] { fieldOf(data->RAHeader, "vendor").SetAsString(QStringLiteral("NOSUCH")); }),
        "Vendor NOSUCH not set up.");
    data->RAHeader.Cancel();
    MayAddVendors = mayAdd;
}

TEST_F(RAEntryDataTest, LineRules)
{
    // All blocks below work on this one RA. Each finishes its line with Post or Cancel before the
    // next one appends.
    storeAcmeRA();
    // A line with only a description is stored; an empty one disappears.
    newLine({ { "description", QStringLiteral("Returned pallets") } });
    data->RADetail.Post();
    EXPECT_GT(fieldOf(data->RADetail, "ralineno").AsLargeInt(), 0);
    // Appended directly and not through newLine, which would set a return type and so make the
    // line no longer untouched. Post gives it up with EAbort, and only the pallet line remains.
    data->RADetail.Append();
    EXPECT_THROW(data->RADetail.Post(), EAbort);
    EXPECT_EQ(data->RADetail.RecordCount(), 1);

    // The first three values are entered, the last two are the expected results.
    struct Amount {
        double quantity, rate, conversion, amount, units;
    };
    // A quantity of zero still gives an amount: rate times conversion, where a zero conversion
    // counts as one. So 12.5 alone stays 12.5, and 12.5 with conversion 2 gives 25. With a
    // quantity the conversion affects the units only: 4 x 12.5 = 50, and 4 x 3 = 12 units.
    for (const Amount& c :
        { Amount { 0, 12.5, 0, 12.5, 0 }, Amount { 4, 12.5, 3, 50, 12 }, Amount { 0, 12.5, 2, 25, 0 } }) {
        newLine({});
        fieldOf(data->RADetail, "conversion").SetAsFloat(c.conversion);
        fieldOf(data->RADetail, "rate").SetAsFloat(c.rate);
        fieldOf(data->RADetail, "quantity").SetAsFloat(c.quantity);
        EXPECT_DOUBLE_EQ(fieldOf(data->RADetail, "amount").AsFloat(), c.amount)
            << c.quantity << " x " << c.rate;
        EXPECT_DOUBLE_EQ(fieldOf(data->RADetail, "unitsinsum").AsFloat(), c.units);
        data->RADetail.Cancel();
    }

    // The value limit: 999999999.98 passes, 1e9 is refused and the quantity stays.
    newLine({ { "rate", 1.0 } });
    // At a rate of 1 the amount equals the quantity, so the limit can be tested through the
    // quantity alone.
    fieldOf(data->RADetail, "quantity").SetAsFloat(999999999.98);
    EXPECT_EQ(refusal([&] { fieldOf(data->RADetail, "quantity").SetAsFloat(1e9); }),
        "The total RA value will be too large. Please enter a smaller quantity.");
    EXPECT_DOUBLE_EQ(fieldOf(data->RADetail, "quantity").AsFloat(), 999999999.98);
    data->RADetail.Cancel();

    // Line kinds.
    newLine({ { "equipment", QStringLiteral("EXC-002") } });
    // The kind of a line is settled by what is entered first, equipment or job, and the other is
    // then refused. Both directions are tried, each with its own text.
    EXPECT_EQ(refusal([&] { fieldOf(data->RADetail, "job").SetAsString(QStringLiteral("24-1002")); }),
        "This is an equipment line and therefore cannot contain job information");
    data->RADetail.Cancel();
    newLine({ { "job", QStringLiteral("24-1002") } });
    EXPECT_EQ(refusal([&] { fieldOf(data->RADetail, "equipment").SetAsString(QStringLiteral("EXC-002")); }),
        "This is a Job line and therefore cannot be used for equipment.");
    // A job line needs its cost code, and its category only with standard categories.
    fieldOf(data->RADetail, "description").SetAsString(QStringLiteral("Lumber"));
    // Cleared explicitly, so that the check on Post meets a blank cost code whatever the job may
    // have filled in.
    fieldOf(data->RADetail, "costcode").SetAsString(QString());
    EXPECT_EQ(refusal([&] { data->RADetail.Post(); }), "Cost Code cannot be blank");
    EXPECT_EQ(focused, QStringLiteral("costcode"));
    // A refused Post leaves the line open with its values, so the missing code can be added and
    // the same line posted again.
    fieldOf(data->RADetail, "costcode").SetAsString(QStringLiteral("06-10-100"));
    const bool categories = StdCategoriesExist;
    StdCategoriesExist = true;
    fieldOf(data->RADetail, "category").SetAsString(QString());
    EXPECT_EQ(refusal([&] { data->RADetail.Post(); }), "Category cannot be blank");
    StdCategoriesExist = false;
    EXPECT_EQ(refusal([&] { data->RADetail.Post(); }), "");
    StdCategoriesExist = categories;

    // A line without a return type is not stored.
    newLine({ { "description", QStringLiteral("No type") } });
    // Replaces the type set by newLine. Zero is accepted by the field and refused only on Post,
    // whereas an unknown code such as 999 is refused as soon as it is set.
    fieldOf(data->RADetail, "racode").SetAsInteger(0);
    EXPECT_EQ(refusal([&] { data->RADetail.Post(); }), "A return type must be selected.");
    EXPECT_EQ(refusal([&] { fieldOf(data->RADetail, "racode").SetAsInteger(999); }), "Invalid Return Code");
    data->RADetail.Cancel();

    // Unknown codes are refused with their texts.
    newLine({});
    EXPECT_EQ(refusal([&] { fieldOf(data->RADetail, "location").SetAsString(QStringLiteral("NOWHERE")); }),
        "Location NOWHERE Code does not exist!");
    // Only the start of the text is compared: rfind with position 0 returns 0 just when the
    // message begins with "Account ".
    EXPECT_EQ(refusal([&] {
        fieldOf(data->RADetail, "account").SetAsString(QStringLiteral("99-99-99999.99"));
    }).rfind("Account ", 0),
        0u);
    data->RADetail.Cancel();
}

TEST_F(RAEntryDataTest, TypedJobsAreCheckedAsOnEveryLine)
{
    storeAcmeRA();
    for (const testsupport::TypedLineJob& c : testsupport::kTypedLineJobs) {
        SCOPED_TRACE(c.typed);
        // A fresh line for each typed job, so that the outcome of one cannot influence the next.
        newLine({});
        EXPECT_EQ(testsupport::JobCheckOutcome(
                      script, [&](const QString& job) { fieldOf(data->RADetail, "job").SetAsString(job); }, c.typed),
            c.outcome);
        data->RADetail.Cancel();
    }
}

TEST_F(RAEntryDataTest, TaxFollowsTheGroupsRateAndAnItemWithoutUnitsTakesTheCompanyDefault)
{
    const bool tax = TaxInUse();
    // Tax is switched on before the line is made, so the tax group and the amounts entered below
    // are taxed.
    SetTaxInUse(true);
    storeAcmeRA();
    newLine({ { "account", QStringLiteral("01-10-55000.00") }, { "taxgroup", QStringLiteral("ORT") } });
    // The sample's state and city group is 7.5 %.
    fieldOf(data->RADetail, "amount").SetAsFloat(100);
    EXPECT_DOUBLE_EQ(fieldOf(data->RADetail, "taxamount").AsFloat(), 7.5);
    // Rounded to four decimals, a tie to the even digit.
    fieldOf(data->RADetail, "amount").SetAsFloat(96.67);
    // 96.67 x 7.5 % is exactly 7.25025. The tie goes to the even digit, giving 7.2502, where
    // rounding halves up would give 7.2503.
    EXPECT_DOUBLE_EQ(fieldOf(data->RADetail, "taxamount").AsFloat(), 7.2502);
    // Taking the group away must also clear the tax already worked out, not just stop later
    // calculations.
    fieldOf(data->RADetail, "taxgroup").SetAsString(QString());
    EXPECT_DOUBLE_EQ(fieldOf(data->RADetail, "taxamount").AsFloat(), 0);
    data->RADetail.Cancel();
    SetTaxInUse(tax);

    // The item is stored without a unit of measure, so the unit expected below can come only from
    // the company settings.
    append(
        "itmmastr", { { "itemcode", "LOOSE" }, { "itemdescription", "Loose part" }, { "class", "FASTEN" } });
    {
        TtbTable sysdesc(&QZDM->KQDATA);
        sysdesc.SetTableName(QStringLiteral("sysdesc"));
        sysdesc.Open();
        // The settings are kept in one record: it is edited when present and added only when the
        // file is empty.
        if (sysdesc.IsEmpty())
            sysdesc.Append();
        else
            sysdesc.Edit();
        sysdesc.FieldByName(QStringLiteral("podefuom")).SetAsString(QStringLiteral("PCS"));
        sysdesc.Post();
    }
    // Items is a shared dataset. If it is already open it has to be refreshed to show the row just
    // written through another table.
    if (QZDM->Items.Active())
        QZDM->Items.Refresh();
    newLine({ { "itemcode", QStringLiteral("LOOSE") } });
    EXPECT_EQ(fieldOf(data->RADetail, "uom").AsString(), QStringLiteral("PCS"));
    EXPECT_EQ(fieldOf(data->RADetail, "description").AsString(), QStringLiteral("Loose part"));
    data->RADetail.Cancel();
}

TEST_F(RAEntryDataTest, AJobBringsTheItemsDefaultCostCodeOrAsksToAddItAndCarriedValuesFillANewLine)
{
    // Writes the item's default through a separate table and then refreshes the shared Items
    // dataset, so that the next line sees the new default. A failed ASSERT in here leaves only the
    // lambda.
    const auto setDefaultCostCode = [](const QString& code) {
        TtbTable items(&QZDM->KQDATA);
        items.SetTableName(QStringLiteral("itmmastr"));
        items.Open();
        ASSERT_TRUE(items.Locate(QStringLiteral("itemcode"), QStringLiteral("ANCHOR-1/2"), {}));
        items.Edit();
        items.FieldByName(QStringLiteral("defaultcostcode")).SetAsString(code);
        items.Post();
        if (QZDM->Items.Active())
            QZDM->Items.Refresh();
    };
    storeAcmeRA();
    setDefaultCostCode(QStringLiteral("06-10-100"));
    newLine({ { "itemcode", QStringLiteral("ANCHOR-1/2") } });
    // The item is already on the line; it is the change of the job that brings in the item's
    // default cost code.
    fieldOf(data->RADetail, "job").SetAsString(QStringLiteral("24-1002"));
    EXPECT_EQ(fieldOf(data->RADetail, "costcode").AsString(), FormatCostCode(QStringLiteral("06-10-100")));
    data->RADetail.Cancel();

    // A default the job lacks: asked when the user may add cost codes; No leaves none.
    setDefaultCostCode(QStringLiteral("01-10-100"));
    const bool mayAdd = MayAddCostCodes;
    MayAddCostCodes = true;
    newLine({ { "itemcode", QStringLiteral("ANCHOR-1/2") } });
    // The answer has to be queued before the job is set, since the question comes up during that
    // assignment.
    script.answer(DialogButton::No, QStringLiteral("Cost Code 01-10-100 is not valid for this job."));
    fieldOf(data->RADetail, "job").SetAsString(QStringLiteral("24-1002"));
    EXPECT_TRUE(fieldOf(data->RADetail, "costcode").AsString().trimmed().isEmpty());
    EXPECT_FALSE(data->State.AddFromStandard);
    data->RADetail.Cancel();
    // Without the right nothing is asked.
    MayAddCostCodes = false;
    // The same entry as above, but with no answer queued: the cost code just stays blank.
    newLine({ { "itemcode", QStringLiteral("ANCHOR-1/2") } });
    fieldOf(data->RADetail, "job").SetAsString(QStringLiteral("24-1002"));
    EXPECT_TRUE(fieldOf(data->RADetail, "costcode").AsString().trimmed().isEmpty());
    data->RADetail.Cancel();
    MayAddCostCodes = mayAdd;

    // The starred columns of the last stored line fill a new one.
    data.reset();
    data = std::make_unique<RAEntryData>(QZDM->KQDATA, view);
    data->LineHooks.CarriedFields = [] {
        return QStringList { QStringLiteral("racode"), QStringLiteral("location") };
    };
    data->Open();
    // Open starts on a new header, so the stored RA has to be fetched before lines can be added to
    // it.
    data->GoLast();
    newLine({ { "description", QStringLiteral("First") }, { "location", QStringLiteral("SHOP") } });
    // Differs from the type newLine sets, so the value found on the next line must have been
    // carried over.
    fieldOf(data->RADetail, "racode").SetAsInteger(typeNamed("SAMPLE"));
    data->RADetail.Post();
    // newLine would set the return type itself and hide whether it was carried, so the line is
    // appended directly.
    data->RADetail.Append();
    EXPECT_EQ(fieldOf(data->RADetail, "racode").AsInteger(), typeNamed("SAMPLE"));
    EXPECT_EQ(fieldOf(data->RADetail, "location").AsString(), QStringLiteral("SHOP"));
    EXPECT_TRUE(fieldOf(data->RADetail, "description").AsString().isEmpty());
    data->RADetail.Cancel();
}

TEST_F(RAEntryDataTest, TheCopyKeepsUnknownCodesAsErrorAndFillsTheTotalsOnce)
{
    // The lumber line gets a cost code that is not on file, while the rest of the order is valid.
    storeSampleOrder(QString(), QStringLiteral("77-77-777"));
    storeAcmeRA();
    std::vector<int> steps;
    ASSERT_TRUE(data->CopyFromOrder(QStringLiteral("000120"), QStringLiteral("damaged"),
        [&steps](int done, int total) { steps.push_back(done * 10 + total); }));
    EXPECT_EQ(steps, (std::vector<int> { 12, 22 }));
    ASSERT_EQ(data->RADetail.RecordCount(), 2);
    data->RADetail.First();
    EXPECT_EQ(fieldOf(data->RADetail, "racode").AsInteger(), typeNamed("DAMAGED"));
    EXPECT_DOUBLE_EQ(fieldOf(data->RADetail, "amount").AsFloat(), 216);
    EXPECT_DOUBLE_EQ(fieldOf(data->RADetail, "unitsinsum").AsFloat(), 120);
    EXPECT_EQ(fieldOf(data->RADetail, "ponumber").AsString(), QStringLiteral("000120"));
    data->RADetail.Next();
    // The unknown cost code is replaced by the error mark, but the line's job, account and amount
    // are still copied.
    EXPECT_EQ(fieldOf(data->RADetail, "costcode").AsString(), kRACodeError);
    EXPECT_EQ(fieldOf(data->RADetail, "job").AsString(), FormatJob(QStringLiteral("24-1002")));
    EXPECT_EQ(fieldOf(data->RADetail, "account").AsString().trimmed(), QStringLiteral("01-10-55000.00"));
    // 216 + 822 = 1038. If the lines were added to the header while copying and then summed up
    // again, the total would be higher.
    EXPECT_DOUBLE_EQ(fieldOf(data->RAHeader, "amount").AsFloat(), 1038);
    // The first line with a job gives the header its job and delivery address.
    EXPECT_EQ(fieldOf(data->RAHeader, "job").AsString(), FormatJob(QStringLiteral("24-1002")));
    EXPECT_FALSE(fieldOf(data->RAHeader, "jobadd1").AsString().trimmed().isEmpty());
}

TEST_F(RAEntryDataTest, ACopyThatFailsLeavesNothingBehind)
{
    // Unlike an unknown cost code, a location that does not exist stops the copy. It stands on the
    // second line, so the first one has to be undone as well.
    storeSampleOrder(QStringLiteral("GONE"));
    const QString number = storeAcmeRA();
    EXPECT_FALSE(data->CopyFromOrder(QStringLiteral("000120"), QStringLiteral("DAMAGED")));
    EXPECT_EQ(script.messages(),
        QStringList {
            QStringLiteral("An error has occurred during copying.  Your database has been rolled back.") });
    // Both sides are checked: the stored file and the open dataset, which could still show lines
    // that have been rolled back.
    EXPECT_EQ(count("radetail", "ranumber", number), 0);
    EXPECT_EQ(data->RADetail.RecordCount(), 0);
    // The flag has to be cleared on the failing path too. The copy that follows runs on the same
    // object and the same RA.
    EXPECT_FALSE(data->State.CopyFlag);
    // A return-type name no type has leaves the lines without one.
    storeSampleOrder(QString(), QStringLiteral("06-10-100"), QStringLiteral("000121"));
    EXPECT_TRUE(data->CopyFromOrder(QStringLiteral("000121"), QStringLiteral("NO SUCH TYPE")));
    data->RADetail.First();
    EXPECT_EQ(fieldOf(data->RADetail, "racode").AsInteger(), 0);
}

TEST_F(RAEntryDataTest, CommitUncommitAndDecideOnTheStoredStatus)
{
    const QString number = storeAcmeRA();
    script.answer(DialogButton::Yes, QStringLiteral("Commit the return?"));
    EXPECT_TRUE(data->CommitClick());
    EXPECT_EQ(data->Status(), 2);
    // The caption names the action that the next click performs, so a committed RA offers to
    // uncommit.
    EXPECT_EQ(RAEntryData::CommitCaption(data->Status()), QStringLiteral("Unco&mmit"));
    // Header and lines each refuse with a text of their own, and the wording differs, so both are
    // compared in full.
    EXPECT_EQ(refusal([&] { data->RAHeader.Edit(); }),
        "This return authority has been committed and can not be changed.");
    EXPECT_EQ(refusal([&] { data->RADetail.Append(); }),
        "This return authorization has been committed and can not be changed.");

    script.answer(
        DialogButton::Ok, QStringLiteral("This RA is already committed.  Do you want to uncommit it?"));
    EXPECT_TRUE(data->CommitClick());
    EXPECT_EQ(data->Status(), 1);

    script.answer(DialogButton::Yes, QStringLiteral("Commit the return?"));
    EXPECT_TRUE(data->CommitClick());
    // A receipt on another workstation takes the RA while this window shows it committed.
    setStoredStatus(number, 3);
    // The window still holds the old status; only the click below reads the stored one.
    EXPECT_EQ(data->Status(), 2);
    script.answer(
        DialogButton::Ok, QStringLiteral("This RA is already committed.  Do you want to uncommit it?"));
    EXPECT_FALSE(data->CommitClick());
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("This RA is already committed and has had a receipt entered against it.  It can not "
                       "be uncommitted."));
    // The refused click has brought the window up to date, and the stored status stays 3 instead
    // of being set back to 1.
    EXPECT_EQ(data->Status(), 3);
    TtbTable stored(&QZDM->KQDATA);
    stored.SetTableName(QStringLiteral("raheader"));
    stored.Open();
    ASSERT_TRUE(stored.FindKey({ number }));
    EXPECT_EQ(stored.FieldByName(QStringLiteral("status")).AsInteger(), 3);
}

TEST_F(RAEntryDataTest, DeleteIsRefusedOnceCommittedAndRemovesEverythingOrNothing)
{
    storeSampleOrder();
    const QString number = storeAcmeRA();
    ASSERT_TRUE(data->CopyFromOrder(QStringLiteral("000120"), QStringLiteral("DAMAGED")));
    data->RADetail.First();
    // Line notes and line attachments are keyed by this number and not by the RA number. It is
    // read now because it cannot be looked up once the lines are deleted.
    const qint64 line = fieldOf(data->RADetail, "ralineno").AsLargeInt();
    append("radnote", { { "ralineno", line }, { "radnote", "Call before pick-up" } });
    append("radatch", { { "ralineno", line }, { "attachment", "/tmp/photo.jpg" } });
    append("rahatch", { { "ranumber", number }, { "attachment", "/tmp/letter.pdf" } });

    // A failure part way rolls every file back.
    script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to delete this RA?"));
    // Lets the third write fail, so two have already gone through and must be undone. The
    // injection is cleared before the script and the tables are used again.
    FaultInjection::FailAtWrite(3);
    EXPECT_THROW(data->DeleteRA(), EDatabaseError);
    FaultInjection::Clear();
    EXPECT_EQ(count("radetail", "ranumber", number), 2);
    EXPECT_EQ(count("radnote", "ralineno", line), 1);
    EXPECT_EQ(count("raheader", "ranumber", number), 1);

    script.answer(DialogButton::Yes, QStringLiteral("Are you sure you want to delete this RA?"));
    EXPECT_TRUE(data->DeleteRA());
    // Header, lines and header attachments are looked up by RA number, line notes and line
    // attachments by the saved line number.
    for (const auto& [file, key, value] : { std::tuple { "raheader", "ranumber", QVariant(number) },
             std::tuple { "radetail", "ranumber", QVariant(number) },
             std::tuple { "rahatch", "ranumber", QVariant(number) },
             std::tuple { "radnote", "ralineno", QVariant(line) },
             std::tuple { "radatch", "ralineno", QVariant(line) } })
        EXPECT_EQ(count(file, key, value), 0) << file;
    // After deleting, the object stands on a new header, which the next storeAcmeRA call needs.
    EXPECT_EQ(data->RAHeader.State(), TDataSetState::dsInsert);

    // From status 2 on, nothing is deleted.
    const QString committed = storeAcmeRA();
    script.answer(DialogButton::Yes, QStringLiteral("Commit the return?"));
    data->CommitClick();
    EXPECT_EQ(refusal([&] { data->DeleteRA(); }), "This RA has been committed and cannot be deleted");
    EXPECT_EQ(count("raheader", "ranumber", committed), 1);
}

// An RA goes to the vendor's own address, even when the vendor has
// alternate ones.
TEST_F(RAEntryDataTest, AVendorsAlternateAddressIsNotTakenUnasked)
{
    // Gives the vendor an alternate address to choose from. No dialog answer is queued, and the
    // vendor's own name and street are expected.
    append("apvshipto", { { "vendorid", "ACME" }, { "shiptocode", "A1" }, { "shiptoname", "Acme yard" } });
    fieldOf(data->RAHeader, "vendor").SetAsString(QStringLiteral("ACME"));
    EXPECT_EQ(fieldOf(data->RAHeader, "vendorname").AsString(), QStringLiteral("Acme Lumber & Supply"));
    EXPECT_EQ(fieldOf(data->RAHeader, "vadd1").AsString(), QStringLiteral("9 Mill Pond Rd"));
}

TEST_F(RAEntryDataTest, TheInquiryTreeShowsReceiptsAndInvoicesOfAnRA)
{
    const QString number = storeAcmeRA();
    // Whether the node can be opened follows from the status passed in: 2 gives a closed node, 3
    // an expandable one, though no receipt has been stored yet.
    EXPECT_FALSE(RANode(number, QStringLiteral("Acme"), 2).expandable);
    const RAInquiryNode node = RANode(number, QStringLiteral("Acme"), 3);
    EXPECT_TRUE(node.expandable);
    EXPECT_EQ(node.text, QStringLiteral("RA ") + number + QStringLiteral(" - Acme"));
    append("recheader",
        { { "recnumber", "000001" }, { "supplier", "ACME" }, { "reference", "DN-77" }, { "type", 1 } });
    append("recheader",
        { { "recnumber", "000002" }, { "supplier", "ACME" }, { "reference", "INV-9" }, { "type", 3 } });
    // The receipt lines carry the RA number in ponumber, which ties both receipts to this RA.
    append("recdetail", { { "recnumber", "000001" }, { "ponumber", number }, { "potype", 5 } });
    append("recdetail", { { "recnumber", "000002" }, { "ponumber", number }, { "potype", 5 } });
    // Only receipt 000002 has an invoice line, and only its node is expected to open further. The
    // invoice is then found by the receipt number.
    append("apindetail", { { "invoiceno", "INV-9" }, { "receiptno", "000002" }, { "supplier", "ACME" } });
    const QList<RAInquiryNode> receipts = RAReceiptNodes(QZDM->KQDATA, number);
    ASSERT_EQ(receipts.size(), 2);
    EXPECT_EQ(receipts[0].text, QStringLiteral("Receipt 000001 - DN-77"));
    EXPECT_FALSE(receipts[0].expandable);
    EXPECT_TRUE(receipts[1].expandable);
    const QList<RAInquiryNode> invoices = RAInvoiceNodes(QZDM->KQDATA, QStringLiteral("000002"));
    ASSERT_EQ(invoices.size(), 1);
    EXPECT_EQ(invoices[0].text, QStringLiteral("Invoice INV-9"));
    EXPECT_EQ(invoices[0].image, 2);
    // Looks up the index for sorting by a header column; a column that has none, such as
    // vendorname, gives an empty name.
    EXPECT_EQ(RAHeaderSortIndex(QStringLiteral("Vendor")), QStringLiteral("vendor"));
    EXPECT_TRUE(RAHeaderSortIndex(QStringLiteral("vendorname")).isEmpty());
}

}
