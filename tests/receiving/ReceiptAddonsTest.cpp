/*
 * Tests add-on charges on a receipt against a test company, from typing a field to the rows in
 * recaddchg and rectrans. Each test starts an add-on with NewAddon, sets fields so that their
 * rules run, then stores or cancels it. A coded add-on that is not prorated has one mirror line in
 * rectrans, which LocateMirror makes the current row of RecTrans; a prorated one has none. The
 * fixture builds a receipt with a posted header for each test, and process-wide flags that a test
 * changes are put back by hand. Refusals arrive as exceptions, and their message is compared where
 * the wording matters.
 */
#include "receiving/ReceiptAddons.h"

#include <gtest/gtest.h>

#include <QDate>

#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "orders/LineHostCodes.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/PORecData.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TypedLineJobs.h"

namespace {

using fieldaccess::fieldOf;

// Opens a table object of its own, so the count neither moves the cursors of the data under test
// nor includes an insert still pending there. The count covers the whole table, not one receipt,
// so the expected 0 or 1 relies on the test company starting without such rows.
int rowsOf(const char* table)
{
    TtbTable file(&QZDM->KQDATA);
    file.SetTableName(QLatin1String(table));
    file.Open();
    return file.RecordCount();
}

class ReceiptAddonsTest : public ::testing::Test {
protected:
    // The order matters: the tax flag is saved before it is forced on, and the header gets its
    // supplier and is posted before any add-on is made. The account is kept in host key form so it
    // can be compared directly with what the mirror line holds.
    void SetUp() override
    {
        taxInUse_ = TaxInUse();
        SetTaxInUse(true);
        data = std::make_unique<PORecData>(QZDM->KQDATA, view);
        data->Open();
        data->ReceiptWindowActivated = true;
        fieldOf(data->RecHeader, "supplier").SetAsString(QStringLiteral("ACME"));
        data->RecHeader.Post();
        account = FormatGLAccount(QStringLiteral("01-10-51000.00"));
    }
    // The data is closed and destroyed before the tax flag goes back, so closing still runs under
    // the flag the test used. The script's failures are read last, which also catches a dialog
    // raised while closing.
    void TearDown() override
    {
        data->CloseDown();
        data.reset();
        SetTaxInUse(taxInUse_);
        EXPECT_EQ(script.failures(), QStringList());
    }
    ReceiptAddons& addons() { return data->Addons(); }
    TtbTable& addon() { return data->RecAddons; }
    // A coded add-on of amount on the account, stored.
    void storeCoded(double amount)
    {
        addons().NewAddon();
        fieldOf(addon(), "addchgaccount").SetAsString(account);
        fieldOf(addon(), "addchgamt").SetAsFloat(amount);
        addons().StoreAddon();
    }

    // Members are destroyed in reverse order, so the dialog script, the company and the view all
    // outlive the data declared after them. The script must also come before the installation,
    // which is constructed from it.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    PORecView view;
    std::unique_ptr<PORecData> data;
    QString account;
    bool taxInUse_ = false;
};

TEST_F(ReceiptAddonsTest, UnitsRateAndTaxGroupGiveTheAmountAndItsTax)
{
    addons().NewAddon();
    EXPECT_GE(fieldOf(addon(), "lineno").AsLargeInt(), 1);
    EXPECT_EQ(fieldOf(addon(), "receiptno").AsString(), data->ReceiptNumber());
    fieldOf(addon(), "units").SetAsFloat(3);
    fieldOf(addon(), "unitrate").SetAsFloat(2.5);
    // The amount follows from the two fields: 3 units at 2.5 give 7.50, without the amount being
    // typed.
    EXPECT_DOUBLE_EQ(fieldOf(addon(), "addchgamt").AsFloat(), 7.50);
    EXPECT_DOUBLE_EQ(fieldOf(addon(), "unitsinsum").AsFloat(), 3);
    // The rate is a percentage read from the host, so the test does not depend on its value. At a
    // rate of 8, for instance, the tax on 7.50 would be 0.60; the tolerance of 0.005 below leaves
    // room for rounding to the cent.
    const double rate = HostTaxGroupRate(QStringLiteral("ORT")).value();
    fieldOf(addon(), "taxgroup").SetAsString(QStringLiteral("ORT"));
    EXPECT_NEAR(fieldOf(addon(), "taxamt").AsFloat(), 7.5 * rate / 100, 0.005);
    fieldOf(addon(), "taxgroup").SetAsString(QString());
    EXPECT_DOUBLE_EQ(fieldOf(addon(), "taxamt").AsFloat(), 0);
    // A refused group leaves the field as it was before, here blank from the step above.
    EXPECT_THROW(fieldOf(addon(), "taxgroup").SetAsString(QStringLiteral("NONE")), Exception);
    EXPECT_EQ(fieldOf(addon(), "taxgroup").AsString(), QString());
    // Typing an amount fills a blank account from the host rules.
    fieldOf(addon(), "addchgamt").SetAsFloat(12);
    EXPECT_FALSE(fieldOf(addon(), "addchgaccount").AsString().trimmed().isEmpty());
    addon().Cancel();
}

TEST_F(ReceiptAddonsTest, ACodedAddonHasOneMirrorLineProratingRemovesIt)
{
    storeCoded(40);
    // An ASSERT, since the lines below read whichever row RecTrans stands on and mean nothing if
    // the mirror was not found.
    ASSERT_TRUE(addons().LocateMirror());
    EXPECT_DOUBLE_EQ(fieldOf(data->RecTrans, "valuereceived").AsFloat(), 40);
    EXPECT_EQ(fieldOf(data->RecTrans, "glaccount").AsString(), account);
    EXPECT_EQ(fieldOf(data->RecTrans, "recnumber").AsString(), data->ReceiptNumber());
    // Kept to tell a refresh from a delete followed by a new insert: the row count would be 1 in
    // both cases, but the line number shows that the same line was updated.
    const long long receiptLine = fieldOf(data->RecTrans, "receiptlineno").AsLargeInt();

    // A second store refreshes the same line.
    addon().Edit();
    fieldOf(addon(), "addchgamt").SetAsFloat(45);
    addons().StoreAddon();
    ASSERT_TRUE(addons().LocateMirror());
    EXPECT_EQ(fieldOf(data->RecTrans, "receiptlineno").AsLargeInt(), receiptLine);
    EXPECT_DOUBLE_EQ(fieldOf(data->RecTrans, "valuereceived").AsFloat(), 45);
    EXPECT_EQ(rowsOf("rectrans"), 1);

    // Prorating takes away only the mirror line; the add-on row itself stays and is edited again
    // below.
    addon().Edit();
    fieldOf(addon(), "addchgprorate").SetAsInteger(1);
    addons().StoreAddon();
    EXPECT_FALSE(addons().LocateMirror());
    EXPECT_EQ(rowsOf("rectrans"), 0);

    // Turning prorating off brings the mirror back on the next store, so the line follows the flag
    // both ways.
    addon().Edit();
    fieldOf(addon(), "addchgprorate").SetAsInteger(0);
    addons().StoreAddon();
    EXPECT_TRUE(addons().LocateMirror());
    EXPECT_EQ(rowsOf("rectrans"), 1);

    // Deletes the current add-on together with its mirror, leaving both tables empty.
    addons().DeleteAddon();
    EXPECT_EQ(rowsOf("recaddchg"), 0);
    EXPECT_EQ(rowsOf("rectrans"), 0);
}

TEST_F(ReceiptAddonsTest, AnAlternateVendorProratesAndDatesTheAddon)
{
    addons().NewAddon();
    // The vendor code alone sets the prorate flag and both dates; nothing else has been typed on
    // this add-on.
    fieldOf(addon(), "altsupcode").SetAsString(QStringLiteral("ACME"));
    EXPECT_EQ(fieldOf(addon(), "addchgprorate").AsInteger(), 1);
    EXPECT_EQ(fieldOf(addon(), "altsupinvdate").AsDate(), QDate::currentDate());
    EXPECT_EQ(fieldOf(addon(), "altsupacctdate").AsDate(), QDate::currentDate());
    // The message is compared too, which EXPECT_THROW cannot do. ADD_FAILURE reports the case
    // where no exception comes at all.
    try {
        fieldOf(addon(), "job").SetAsString(QStringLiteral("24-1001"));
        ADD_FAILURE() << "a prorated add-on took a job";
    } catch (const Exception& refusal) {
        EXPECT_EQ(refusal.message(), QStringLiteral("You cannot prorate an Job Line"));
    }
    EXPECT_THROW(fieldOf(addon(), "altsupcode").SetAsString(QStringLiteral("NOSUCH")), Exception);
    fieldOf(addon(), "addchgamt").SetAsFloat(20);
    // The add-on is stored with prorate still at 1, so recaddchg gains a row and rectrans gains
    // none.
    addons().StoreAddon();
    EXPECT_EQ(rowsOf("recaddchg"), 1);
    EXPECT_EQ(rowsOf("rectrans"), 0);
}

TEST_F(ReceiptAddonsTest, RefusedStoresWriteNothing)
{
    // One refused store: fill makes the add-on wrong in a single way, and message is the exact
    // text StoreAddon must throw for it.
    struct Case {
        const char* name;
        std::function<void(TtbTable&)> fill;
        QString message;
    };
    const std::vector<Case> cases = {
        { "job without cost code",
            [](TtbTable& a) { fieldOf(a, "job").SetAsString(FormatJob(QStringLiteral("24-1001"))); },
            QStringLiteral("Costcode cannot be blank.") },
        { "equipment without its cost code",
            [](TtbTable& a) {
                fieldOf(a, "equipment").SetAsString(FormatEquipment(QStringLiteral("EXC-002")));
            },
            QStringLiteral("Equipment Cost Code cannot be blank.") },
        { "coded without a valid account", [](TtbTable&) {}, QStringLiteral("Invalid Account") },
    };
    for (const Case& c : cases) {
        addons().NewAddon();
        fieldOf(addon(), "addchgamt").SetAsFloat(10);
        // Blanked after the amount, since typing the amount fills a blank account. In the other
        // order the last case would have an account and would not test the refusal.
        fieldOf(addon(), "addchgaccount").SetAsString(QString());
        c.fill(addon());
        try {
            addons().StoreAddon();
            ADD_FAILURE() << c.name << ": stored";
        } catch (const Exception& refusal) {
            EXPECT_EQ(refusal.message(), c.message) << c.name;
        }
        // The refused add-on is still being edited, so it is dropped before the tables are counted
        // and the next case begins.
        addon().Cancel();
        EXPECT_EQ(rowsOf("recaddchg"), 0) << c.name;
        EXPECT_EQ(rowsOf("rectrans"), 0) << c.name;
    }
    addons().NewAddon();
    try {
        // Equipment goes first, so it is the job that gets refused: a line takes one or the other.
        fieldOf(addon(), "equipment").SetAsString(FormatEquipment(QStringLiteral("EXC-002")));
        fieldOf(addon(), "job").SetAsString(FormatJob(QStringLiteral("24-1001")));
        ADD_FAILURE() << "job taken on an equipment line";
    } catch (const Exception& refusal) {
        EXPECT_EQ(refusal.message(), QStringLiteral("This line is an equipment line."));
    }
    EXPECT_THROW(fieldOf(addon(), "location").SetAsString(QString()), Exception);
    addon().Cancel();
}

TEST_F(ReceiptAddonsTest, AFailedMirrorWriteLeavesTheAddonUnstored)
{
    storeCoded(40);
    // The handler is saved and put back right after the failing store. EXPECT_THROW lets the test
    // go on, so the restore is reached even when nothing was thrown.
    const auto numbering = data->RecTrans.BeforePost;
    data->RecTrans.BeforePost = [](TDataSet&) { throw Exception(QStringLiteral("disk full")); };
    addon().Edit();
    fieldOf(addon(), "addchgamt").SetAsFloat(55);
    EXPECT_THROW(addons().StoreAddon(), Exception);
    data->RecTrans.BeforePost = numbering;
    // Reads the row through a second table object, because the add-on under test may still hold
    // the typed 55 in its edit buffer. Only one add-on was stored, so the first row is the right
    // one.
    TtbTable stored(&QZDM->KQDATA);
    stored.SetTableName(QStringLiteral("recaddchg"));
    stored.Open();
    EXPECT_DOUBLE_EQ(fieldOf(stored, "addchgamt").AsFloat(), 40);
    ASSERT_TRUE(addons().LocateMirror());
    EXPECT_DOUBLE_EQ(fieldOf(data->RecTrans, "valuereceived").AsFloat(), 40);
    // The failed store must also end its transaction, or later writes would fall inside it.
    EXPECT_FALSE(data->RecAddons.Database()->InTransaction());
}

TEST_F(ReceiptAddonsTest, APostedReceiptKeepsItsAddons)
{
    storeCoded(40);
    // Posting takes the receipt out of the pending ones: the header in edit stands for it.
    data->RecHeader.Edit();
    // Set but not posted: the rules read the flag from the header's edit buffer, and the Cancel at
    // the end drops it again.
    fieldOf(data->RecHeader, "posted").SetAsBoolean(true);
    // Deleting on a posted receipt does nothing and raises no error, whereas NewAddon below
    // throws.
    addons().DeleteAddon();
    EXPECT_EQ(rowsOf("recaddchg"), 1);
    try {
        addons().NewAddon();
        ADD_FAILURE() << "an add-on inserted on a posted receipt";
    } catch (const Exception& refusal) {
        EXPECT_EQ(refusal.message(),
            QStringLiteral("This receipt has already been posted and therefore can not be edited."));
    }
    data->RecHeader.Cancel();
}

TEST_F(ReceiptAddonsTest, JobCodesAreCheckedAgainstTheHost)
{
    // These flags are global, so they are saved here and restored at the end. The checks in
    // between do not leave the test when they fail, so a failed check still reaches the restore.
    const bool jobs = MayAddJobs, extras = MayAddExtras, costCodes = MayAddCostCodes;
    MayAddJobs = MayAddExtras = MayAddCostCodes = false;
    // The fields in before are set first, through their rules, and then value is tried on field. A
    // QVariantMap runs in key order, so a case that needs several fields in a given order cannot
    // express that here.
    struct Case {
        const char* name;
        QVariantMap before;
        const char* field;
        QString value;
        QString message;
    };
    const QString job = FormatJob(QStringLiteral("24-1001"));
    const std::vector<Case> cases = {
        { "extra without a job", {}, "extra", QStringLiteral("2"),
            QStringLiteral("You cannot enter an extra without a job.") },
        { "cost code without a job", {}, "costcode", QStringLiteral("03-30-100"),
            CostCodeTerm + QStringLiteral(" can not be entered without a ") + JobTerm },
        { "unknown job", {}, "job", QStringLiteral("99-9999"), QStringLiteral("Job does not exist!") },
        { "unknown extra", { { "job", job } }, "extra", QStringLiteral("7"),
            QStringLiteral("Extra not valid for this Job.") },
        { "unknown cost code", { { "job", job } }, "costcode", QStringLiteral("99-99-999"),
            QStringLiteral("Cost Code does not exist!") },
    };
    for (const Case& c : cases) {
        addons().NewAddon();
        for (auto it = c.before.begin(); it != c.before.end(); ++it)
            addon().FieldByName(it.key()).SetValue(it.value());
        try {
            fieldOf(addon(), c.field).SetAsString(c.value);
            ADD_FAILURE() << c.name << ": taken";
        } catch (const Exception& refusal) {
            EXPECT_EQ(refusal.message(), c.message) << c.name;
        }
        // The refused code must not stay in the field.
        EXPECT_EQ(fieldOf(addon(), c.field).AsString(), QString()) << c.name;
        addon().Cancel();
    }
    // A job typed outside its key form is rewritten; a new job clears the coding under it.
    addons().NewAddon();
    fieldOf(addon(), "job").SetAsString(QStringLiteral("24-1001"));
    EXPECT_EQ(fieldOf(addon(), "job").AsString(), job);
    addon().Cancel();
    MayAddJobs = jobs;
    MayAddExtras = extras;
    MayAddCostCodes = costCodes;
}

TEST_F(ReceiptAddonsTest, TypedJobsAreCheckedAsOnEveryLine)
{
    // The typed jobs and their outcomes come from a shared table, so add-ons are held to the same
    // expectations as the other users of it. The trace names the typed text when an entry fails,
    // and each entry gets a fresh add-on.
    for (const testsupport::TypedLineJob& c : testsupport::kTypedLineJobs) {
        SCOPED_TRACE(c.typed);
        addons().NewAddon();
        EXPECT_EQ(testsupport::JobCheckOutcome(
                      script, [&](const QString& job) { fieldOf(addon(), "job").SetAsString(job); }, c.typed),
            c.outcome);
        addon().Cancel();
    }
}

TEST_F(ReceiptAddonsTest, WithStandardCategoriesAJobAddonNeedsItsCategory)
{
    const bool categories = StdCategoriesExist;
    StdCategoriesExist = true;
    addons().NewAddon();
    fieldOf(addon(), "addchgamt").SetAsFloat(10);
    // A valid account and amount are in place, so the missing category is what the store has to
    // refuse.
    fieldOf(addon(), "addchgaccount").SetAsString(account);
    // Set behind the rules: the store's own checks are what is tested.
    fieldOf(addon(), "job").OnValidate = nullptr;
    // The handlers need no restoring, as the fixture builds new data for each test. With them off,
    // nothing rewrites a typed code, so job and cost code are given in key form below.
    fieldOf(addon(), "costcode").OnValidate = nullptr;
    fieldOf(addon(), "job").SetAsString(FormatJob(QStringLiteral("24-1001")));
    fieldOf(addon(), "costcode").SetAsString(FormatCostCode(QStringLiteral("03-30-100")));
    try {
        addons().StoreAddon();
        ADD_FAILURE() << "stored without a category";
    } catch (const Exception& refusal) {
        EXPECT_EQ(refusal.message(), QStringLiteral("Category cannot be blank."));
    }
    addon().Cancel();
    // Restored before the final count, since the flag is global and would carry over into later
    // tests.
    StdCategoriesExist = categories;
    EXPECT_EQ(rowsOf("recaddchg"), 0);
}

// The equipment cost code gives a blank description the standard code's and
// the add-on its default account (so it stores); a location its defaults.
TEST_F(ReceiptAddonsTest, TheEquipmentCostCodeAndTheLocationApplyTheCodingDefaults)
{
    addons().NewAddon();
    fieldOf(addon(), "addchgamt").SetAsFloat(10);
    // The amount has just filled the account. Blanking it means the account found further down can
    // only have come from the equipment coding.
    fieldOf(addon(), "addchgaccount").SetAsString(QString());
    fieldOf(addon(), "equipment").SetAsString(FormatEquipment(QStringLiteral("EXC-002")));
    fieldOf(addon(), "equipcostcode").SetAsString(FormatEquipCostCode(QStringLiteral("01-10")));
    EXPECT_EQ(fieldOf(addon(), "description").AsString().trimmed(), QStringLiteral("Fuel"));
    EXPECT_FALSE(fieldOf(addon(), "addchgaccount").AsString().trimmed().isEmpty());
    addons().StoreAddon();
    EXPECT_EQ(rowsOf("recaddchg"), 1);

    // A description typed before stays.
    addons().NewAddon();
    fieldOf(addon(), "addchgamt").SetAsFloat(10);
    // Typed before the equipment cost code, which would otherwise put "Fuel" in the blank
    // description as above.
    fieldOf(addon(), "description").SetAsString(QStringLiteral("Diesel for the excavator"));
    fieldOf(addon(), "equipment").SetAsString(FormatEquipment(QStringLiteral("EXC-002")));
    fieldOf(addon(), "equipcostcode").SetAsString(FormatEquipCostCode(QStringLiteral("01-10")));
    EXPECT_EQ(fieldOf(addon(), "description").AsString().trimmed(), QStringLiteral("Diesel for the excavator"));
    addon().Cancel();

    // An item line: clearing its account and choosing another location defaults it again.
    addons().NewAddon();
    fieldOf(addon(), "itemcode").SetAsString(QStringLiteral("ANCHOR-1/2"));
    // The item brings an account with it, so it is cleared first; the one found after the location
    // is set must come from the location's defaults.
    fieldOf(addon(), "addchgaccount").SetAsString(QString());
    fieldOf(addon(), "location").SetAsString(QStringLiteral("SHOP"));
    EXPECT_FALSE(fieldOf(addon(), "addchgaccount").AsString().trimmed().isEmpty());
    addon().Cancel();
}

TEST_F(ReceiptAddonsTest, AnItemFillsItsLocationDescriptionAndUnit)
{
    addons().NewAddon();
    // An unknown item is refused without ending the insert: the same add-on takes a known item on
    // the next line.
    EXPECT_THROW(fieldOf(addon(), "itemcode").SetAsString(QStringLiteral("NO-SUCH-ITEM")), Exception);
    fieldOf(addon(), "itemcode").SetAsString(QStringLiteral("ANCHOR-1/2"));
    EXPECT_FALSE(fieldOf(addon(), "location").AsString().trimmed().isEmpty());
    EXPECT_FALSE(fieldOf(addon(), "description").AsString().trimmed().isEmpty());
    EXPECT_FALSE(fieldOf(addon(), "uom").AsString().trimmed().isEmpty());
    EXPECT_FALSE(fieldOf(addon(), "addchgaccount").AsString().trimmed().isEmpty());
    addon().Cancel();

    addons().NewAddon();
    // Here prorating is set by hand before the item; the job refusal tested earlier got the flag
    // from the alternate vendor.
    fieldOf(addon(), "addchgprorate").SetAsInteger(1);
    try {
        fieldOf(addon(), "itemcode").SetAsString(QStringLiteral("ANCHOR-1/2"));
        ADD_FAILURE() << "a prorated add-on took an item";
    } catch (const Exception& refusal) {
        EXPECT_EQ(refusal.message(), QStringLiteral("You cannot prorate an Item Line."));
    }
    addon().Cancel();
}

}
