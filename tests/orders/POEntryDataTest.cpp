/*
 * Drives the header side of purchase order entry on a sample company without a window: a recording
 * view keeps what the entry would have shown, and a scripted dialog service answers its questions.
 * The tests set header fields, post and move between orders, then look at the entry's own header,
 * at the stored record read through another table, or at the view. Special orders, rights and
 * settings are put in place before the entry is opened or its type list loaded. Teardown closes an
 * entry that is still open and then fails the test if the script has recorded failures.
 */
#include "orders/POEntryData.h"

#include <functional>

#include <QDate>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/HostProgramSettings.h"
#include "data/host/KQGlobals.h"
#include "host/HostTaskCommand.h"
#include "platform/core/Errors.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/GfdmPeer.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

// Keeps only what the latest call of each kind passed. newEnabled starts true, so a test that
// finds it false knows the entry switched the buttons off.
class RecordingView final : public POEntryView {
public:
    void ShowOrderNumber(const QString& text) override { orderNumberBox = text; }
    void SetNewButtonsEnabled(bool enabled) override { newEnabled = enabled; }
    void ShowTypePanels(const QString& potype) override { panelsFor = potype; }
    void FocusVendor() override { focus = QStringLiteral("vendor"); }
    void FocusOrderNumber(bool) override { focus = QStringLiteral("ponumber"); }

    QString orderNumberBox;
    QString panelsFor;
    QString focus;
    bool newEnabled = true;
};

QString field(const TDataSet& table, const char* name) { return table.FieldByName(QLatin1String(name)).AsString(); }

// entry is a pointer so that a test can prepare data before it exists and destroy it before the
// test ends. It is declared last and so destroyed first, while the view it refers to is still
// there.
class POEntryDataTest : public ::testing::Test {
protected:
    // Left to the tests and not done in SetUp, so that orders, user rights and order control can
    // be written before the entry opens.
    void open()
    {
        entry = std::make_unique<POEntryData>(QZDM->KQDATA, view);
        entry->Open();
    }
    void TearDown() override
    {
        // Null when a test never opened the entry or has already closed it to see its locks
        // released.
        if (entry) {
            entry->CloseDown();
            entry.reset();
        }
        EXPECT_EQ(script.failures(), QStringList());
    }
    // The stored header of an order, read fresh.
    QVariant stored(const QString& number, const char* name)
    {
        // Goes through QZDM->POH and not the entry's own POHeader, so edits not yet posted do not
        // show. An order that is not in the file gives an invalid QVariant, which a test can tell
        // from a blank field.
        const TableScope orders(QZDM->POH);
        return QZDM->POH.FindKey({ number }) ? QZDM->POH.FieldByName(QLatin1String(name)).Value() : QVariant();
    }
    // A committed order "C1" from vendor 200.
    void appendCommittedOrder()
    {
        // The vendor is put in key form here because the record does not pass through the entry's
        // field rules.
        company.appendOrder({ { QStringLiteral("ponumber"), QStringLiteral("C1") },
            { QStringLiteral("supplier"), FormatVendor(QStringLiteral("200")) },
            { QStringLiteral("postatus"), 2 }, { QStringLiteral("committed"), true },
            { QStringLiteral("potype"), QStringLiteral("2") } });
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    RecordingView view;
    std::unique_ptr<POEntryData> entry;
};

TEST_F(POEntryDataTest, OpensOnABlankOrderAndANewOrderIsStoredWithItsDefaults)
{
    open();
    // The opened entry already inserts a blank header, but NewOrderMode stays off until
    // StartNewOrder: inserting alone does not mean that the user began an order.
    EXPECT_TRUE(entry->HeaderInserting());
    EXPECT_FALSE(entry->NewOrderMode);
    // Leaving the empty number box of the blank order.
    try {
        entry->OrderNumberExit(QString());
        ADD_FAILURE() << "a blank number was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Order number cannot be blank."));
    }

    // An empty argument has the entry assign a number, which is kept in AssignedOrderNumber; a
    // text such as N6 would be used as the number itself.
    ASSERT_TRUE(entry->StartNewOrder(QString()));
    EXPECT_TRUE(entry->NewOrderMode);
    const QString number = entry->AssignedOrderNumber;
    EXPECT_FALSE(number.isEmpty());
    EXPECT_EQ(view.orderNumberBox, number);
    EXPECT_FALSE(view.newEnabled);
    EXPECT_EQ(view.focus, QStringLiteral("vendor"));

    // Acme has two alternate addresses, but none is chosen: the vendor's own
    // address fills the header.
    entry->POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
    entry->POHeader.FieldByName(QStringLiteral("job")).SetAsString(QStringLiteral("24-1001"));
    entry->POHeader.FieldByName(QStringLiteral("podesc")).SetAsString(QStringLiteral("   Framing lumber"));
    entry->POHeader.Post();
    EXPECT_FALSE(entry->NewOrderMode);
    EXPECT_TRUE(view.newEnabled);

    const QDate today = QDate::currentDate();
    // Only the supplier, the job and the description were typed. The rest was filled in from the
    // vendor, the job, the user or the defaults, and the description lost its leading spaces.
    const std::pair<const char*, QVariant> expected[] = {
        { "supplier", FormatVendor(QStringLiteral("ACME")) },
        { "supname", QStringLiteral("Acme Lumber & Supply") },
        { "supadd1", QStringLiteral("9 Mill Pond Rd") },
        { "supadd3", QStringLiteral("Springfield") },
        { "supaddstate", QStringLiteral("OR") },
        { "supaddzip", QStringLiteral("97477") },
        // The sample's numbers fit the header's 13 characters whole.
        { "supphone", QStringLiteral("541-555-0150") },
        { "supemail", QStringLiteral("sales@acmelumber.example") },
        { "paymentterms", QStringLiteral("30") },
        { "job", FormatJob(QStringLiteral("24-1001")) },
        { "jobadd1", QStringLiteral("220 River Parkway") },
        { "jobadd3", QStringLiteral("Eugene") },
        { "jobstate", QStringLiteral("OR") },
        { "jobzip", QStringLiteral("97401") },
        // The job's approver replaces the user's.
        { "approvalID", QStringLiteral("BOB") },
        { "podesc", QStringLiteral("Framing lumber") },
        { "postatus", 1 },
        { "committed", false },
        { "potype", QStringLiteral("1") },
        { "podate", today },
        { "deliverydate", today },
        { "datestamp", today },
        { "srcecurrratedate", today },
        { "srcecurrrate", 1.0 },
        { "operator", QStringLiteral("DEMO") },
        { "stocklocation", CtlDefaultLocation },
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(stored(number, name), value) << name;
    EXPECT_EQ(stored(number, "taxgroup").toString(), TaxInUse() ? CtlDefaultTaxGroup : QString());
    {
        const TableScope misc(QZDM->POH);
        // The side record is optional: the check passes if the order has none, or if it has one
        // with vendshipto blank.
        TtbTable pohmisc(&QZDM->KQDATA);
        pohmisc.SetTableName(QStringLiteral("pohmisc"));
        pohmisc.Open();
        // No alternate address is recorded as chosen.
        EXPECT_TRUE(!pohmisc.FindKey({ number }) || field(pohmisc, "vendshipto") == QString());
    }
}

TEST_F(POEntryDataTest, AVendorWithoutShipToTakesTheHostVendorAndTheAddressBookMail)
{
    open();
    ASSERT_TRUE(entry->StartNewOrder(QString()));
    entry->POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("310"));
    // Nothing is posted in this test. Setting the field is enough to turn 310 into key form and to
    // fill name, address and mail in the header buffer.
    EXPECT_EQ(field(entry->POHeader, "supplier"), FormatVendor(QStringLiteral("310")));
    EXPECT_EQ(field(entry->POHeader, "supname"), QStringLiteral("Northwest Steel Fabricators"));
    EXPECT_EQ(field(entry->POHeader, "supadd3"), QStringLiteral("Portland"));
    EXPECT_EQ(field(entry->POHeader, "supemail"), QStringLiteral("estimating@nwsteel.example"));
    // Blanking the vendor clears the address, not the mail.
    entry->POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QString());
    EXPECT_EQ(field(entry->POHeader, "supname"), QString());
    EXPECT_EQ(field(entry->POHeader, "supadd3"), QString());
}

// A vendor the host lacks is added in the Accounts Payable program the
// installation names, as on every other document: not a fixed file name.
TEST_F(POEntryDataTest, AnUnknownVendorStartsTheInstallationsAccountsPayableProgram)
{
    TRegistry settings(RegistryRoot::LocalMachine);
    ASSERT_TRUE(settings.OpenKey(HostTaskCommand::SettingsKey, true));
    settings.WriteString(AccountsPayableProgramValue, QStringLiteral("payables/ap2"));
    // Runs even when an ASSERT below returns early, so the program name does not leak into other
    // tests. It is declared after settings, which it captures by reference, and so runs before
    // settings is destroyed.
    const auto restore = qScopeGuard([&settings] { settings.DeleteValue(AccountsPayableProgramValue); });
    // With this off the same vendor code is refused with a message, as in the header rule cases,
    // and no program is started.
    MayAddVendors = true;
    RecordingDesktopLauncher launcher;
    open();
    ASSERT_TRUE(entry->StartNewOrder(QString()));
    // EAbort is the silent exception: setting the field stops without an error message.
    EXPECT_THROW(entry->POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("NOBODY")), EAbort);
    ASSERT_EQ(launcher.requests().size(), 1u);
    EXPECT_EQ(launcher.requests().front().target, HostSystemFolder + QStringLiteral("payables/ap2"));
    EXPECT_EQ(launcher.requests().front().workingFolder, CompanyFolder);
    // The fifth argument is the vendor code as typed, not its key form; value() gives an empty
    // string if there are fewer.
    EXPECT_EQ(launcher.requests().front().arguments.value(4), QStringLiteral("NOBODY"));
}

// Runs a table of actions that must each be refused with an exact message, then checks that the
// vendor, or the edit in progress, survived the refusal. C1 is committed, V1 voided and P1 an
// ordinary order.
TEST_F(POEntryDataTest, HeaderRulesRefuseWithTheirMessages)
{
    appendCommittedOrder();
    company.appendOrder({ { QStringLiteral("ponumber"), QStringLiteral("V1") },
        { QStringLiteral("supplier"), FormatVendor(QStringLiteral("200")) }, { QStringLiteral("postatus"), 1 },
        { QStringLiteral("voided"), true } });
    company.appendOrder({ { QStringLiteral("ponumber"), QStringLiteral("P1") },
        { QStringLiteral("supplier"), FormatVendor(QStringLiteral("200")) }, { QStringLiteral("postatus"), 1 } });
    MayAddVendors = false;
    open();
    // Returns an action to run later, so name and value are captured by copy. The argument itself
    // would be gone by the time the loop runs it.
    auto set = [this](const char* name, const QVariant& value) {
        return [this, name, value] {
            entry->POHeader.Edit();
            entry->POHeader.FieldByName(QLatin1String(name)).SetValue(value);
        };
    };
    // ASSERT in a lambda leaves only the lambda, so a failed start is reported but the test goes
    // on.
    auto newOrder = [this] { ASSERT_TRUE(entry->StartNewOrder(QString())); };
    auto onOrder = [this](const char* number) { entry->ShowOrder(QLatin1String(number)); };
    struct Case {
        const char* order; // shown first; "" for a new order
        std::function<void()> act;
        QString message;
        bool postRefused = false; // the post, not the field, is refused
    };
    const Case cases[] = {
        { "", set("supplier", QStringLiteral("NOBODY")), QStringLiteral("Vendor NOBODY not set up.") },
        { "", set("job", QStringLiteral("99-9999")), QStringLiteral("Job does not exist!") },
        { "", set("job", QStringLiteral("23-0950")),
            QStringLiteral("This job is closed and can not accept entries.") },
        { "", set("blanketamt", 1.0e9), QStringLiteral("The blanket value cannot be more than 999999999.") },
        { "", [this] { entry->CheckPriceList(QStringLiteral("GOLD"), { QStringLiteral("STD") }); },
            QStringLiteral("GOLD is not a valid price list. Please select one from the list.") },
        { "", [this] { entry->OrderNumberExit(QStringLiteral("P1")); },
            QStringLiteral("This order number already exists.") },
        { "", [this] { entry->OrderNumberExit(QStringLiteral("1000")); },
            QStringLiteral("Order 1000 already exists in Job Cost but does not exist in Purchase Orders.  You "
                           "cannot add it.") },
        { "", [this] {
              entry->POHeader.FieldByName(QStringLiteral("ponumber")).SetAsString(QStringLiteral(" "));
              entry->POHeader.Post();
          },
            QStringLiteral("Order Number cannot be blank"), true },
        { "C1", set("supplier", QStringLiteral("310")),
            QStringLiteral("You cannot change the vendor on a committed order.") },
        { "C1", set("podate", QDate(2024, 1, 2)),
            QStringLiteral("You cannot change the order date on a committed order.") },
        { "C1", set("potype", QStringLiteral("1")),
            QStringLiteral("You cannot change the order type on a committed order.") },
        { "C1", set("blanketamt", 10.0),
            QStringLiteral("This order has already been committed. Use a change order to adjust order") },
        { "C1", [this] { entry->BlanketEnter(); },
            QStringLiteral("You cannot change the Blanket amount on a committed order.") },
        { "C1", [this] { entry->AuthorisationEnter(); },
            QStringLiteral("You cannot change the authorization on a committed order.") },
        { "C1", [this] { entry->VendorPickerCheck(); },
            QStringLiteral("You cannot change the vendor on a committed order.") },
        { "V1", set("blanketamt", 10.0), QStringLiteral("This order has been Voided and cannot be varied.") },
        { "P1", [this] {
              // An order already stored gets this refusal for a blank vendor; a new one is asked
              // whether to cancel it, as QuestionsOfNewOrders shows.
              entry->POHeader.Edit();
              entry->POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QString());
              entry->POHeader.Post();
          },
            QStringLiteral("Vendor code cannot be blank."), true },
        { "P1", [this] { entry->OrderNumberExit(QString()); }, QStringLiteral("Order number cannot be blank.") },
    };
    script.answerEvery(QStringLiteral("As you sure you want to cancel order"), DialogButton::Yes);
    // Kept out of the table because the tax group is checked only when tax is in use. The second
    // pair of parentheses runs the action at once.
    if (TaxInUse()) {
        newOrder();
        try {
            set("taxgroup", QStringLiteral("NOPE"))();
            ADD_FAILURE() << "tax group taken";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid tax group."));
        }
        entry->POHeader.Cancel();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        if (*c.order)
            onOrder(c.order);
        else
            newOrder();
        // Read after the order is shown, just before the action. Supplier is what is compared in
        // the end, so for cases that set another field it shows that the vendor was left alone.
        const QString before = entry->POHeader.FieldByName(QStringLiteral("supplier")).AsString();
        try {
            c.act();
            ADD_FAILURE() << "not refused";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // A refused field keeps its value; a refused post keeps the record.
        if (!c.postRefused)
            EXPECT_EQ(entry->POHeader.FieldByName(QStringLiteral("supplier")).AsString(), before);
        else
            EXPECT_TRUE(entry->HeaderEditing());
        entry->POHeader.Cancel();
    }
}

TEST_F(POEntryDataTest, NumberOverrideRules)
{
    // With pooverride true the entry reports overriding as not allowed: the flag takes the right
    // away.
    company.setUser({ { QStringLiteral("pooverride"), true } });
    open();
    EXPECT_FALSE(entry->NumberOverrideAllowed);
    // Browse state: an unknown number changes nothing, without a question.
    EXPECT_FALSE(entry->OrderNumberNotInList(QStringLiteral("X77")));
    ASSERT_TRUE(entry->StartNewOrder(QString()));
    const QString assigned = entry->AssignedOrderNumber;
    try {
        entry->OrderNumberExit(QStringLiteral("X77"));
        ADD_FAILURE() << "override taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("You are not permitted to override the order number sequences."));
    }
    // The refusal also undoes the typing: box and field both hold the assigned number again.
    EXPECT_EQ(view.orderNumberBox, assigned);
    EXPECT_EQ(field(entry->POHeader, "ponumber"), assigned);
    // No dialog was shown at all: the refusal came as an exception and the earlier call asked
    // nothing.
    EXPECT_EQ(script.messages(), QStringList());
}

TEST_F(POEntryDataTest, QuestionsOfNewOrders)
{
    open();
    // A typed number that is neither an order nor a commitment is offered.
    script.answer(DialogButton::Yes, QStringLiteral("Order N5 does not exist.  Do you want to add it?"));
    EXPECT_TRUE(entry->OrderNumberNotInList(QStringLiteral("N5")));
    EXPECT_EQ(field(entry->POHeader, "ponumber"), QStringLiteral("N5"));

    // Posting it without a vendor offers to cancel it: No keeps it.
    script.answer(DialogButton::No, QStringLiteral("Vendor is blank. Cancel the order?"));
    // The post is aborted whichever way the question is answered. No leaves the insert open for a
    // vendor to be filled in; Yes cancels it, so N5 never reaches the file.
    EXPECT_THROW(entry->POHeader.Post(), EAbort);
    EXPECT_TRUE(entry->HeaderInserting());
    script.answer(DialogButton::Yes, QStringLiteral("Vendor is blank. Cancel the order?"));
    EXPECT_THROW(entry->POHeader.Post(), EAbort);
    EXPECT_FALSE(entry->HeaderInserting());
    EXPECT_FALSE(entry->NewOrderMode);
    EXPECT_FALSE(stored(QStringLiteral("N5"), "ponumber").isValid());

    // Next while a numbered new order is inserted posts it and stays on it.
    ASSERT_TRUE(entry->StartNewOrder(QStringLiteral("N6")));
    entry->POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("200"));
    entry->GoNext();
    EXPECT_EQ(field(entry->POHeader, "ponumber"), QStringLiteral("N6"));
    EXPECT_EQ(stored(QStringLiteral("N6"), "supname"), QStringLiteral("Cascade Ready-Mix Concrete"));

    // Finish with a numbered new order asks; No keeps the window open.
    ASSERT_TRUE(entry->StartNewOrder(QStringLiteral("N7")));
    script.answer(DialogButton::No, QStringLiteral("Do you wish to cancel the current order?"));
    // False tells the caller to keep the window. After a Yes the insert is gone and Finish returns
    // true.
    EXPECT_FALSE(entry->Finish());
    script.answer(DialogButton::Yes, QStringLiteral("Do you wish to cancel the current order?"));
    EXPECT_TRUE(entry->Finish());
    EXPECT_FALSE(entry->HeaderInserting());
}

TEST_F(POEntryDataTest, WithoutOrderTypesNoOrderStarts)
{
    // All four types are switched off before the entry opens. StartNewOrder then throws and does
    // not just return false.
    company.setOrderControl({ { QStringLiteral("usepo1"), false }, { QStringLiteral("usepo2"), false },
        { QStringLiteral("usepo3"), false }, { QStringLiteral("usepo4"), false } });
    open();
    try {
        entry->StartNewOrder(QString());
        ADD_FAILURE() << "order started";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(),
            QStringLiteral("You must set up order types in Data Folder Settings before you can enter orders"));
    }
}

TEST_F(POEntryDataTest, OrderTypesOfferedToTheUser)
{
    struct Case {
        QVariantMap user;
        QVariantMap control;
        QStringList offered; // type codes
        // A type code, while selected is a zero-based position in the offered list. With type 1
        // denied and type 2 the default, the code is 2 and the position 0.
        int defaultType;
        int selected;
    };
    const QVariantMap allTypes { { QStringLiteral("usepo1"), true }, { QStringLiteral("usepo2"), true },
        { QStringLiteral("usepo3"), true }, { QStringLiteral("usepo4"), true } };
    const Case cases[] = {
        { { { QStringLiteral("defaultpotype"), 0 } }, allTypes, { "1", "2", "3", "4" }, 1, 0 },
        { { { QStringLiteral("defaultpotype"), 3 } }, allTypes, { "1", "2", "3", "4" }, 3, 2 },
        { { { QStringLiteral("defaultpotype"), 2 }, { QStringLiteral("potype1"), false } }, allTypes,
            { "2", "3", "4" }, 2, 0 },
        // A default the company does not use falls back to type 1 and the first entry.
        { { { QStringLiteral("defaultpotype"), 4 } },
            { { QStringLiteral("usepo3"), true }, { QStringLiteral("usepo4"), false } }, { "1", "2", "3" }, 1, 0 },
    };
    for (const Case& c : cases) {
        // Puts back what an earlier case may have switched off, the user's potype1 here and the
        // control flags below, before the case's own settings go on top. defaultpotype needs no
        // reset because each case sets it.
        company.setUser({ { QStringLiteral("potype1"), true } });
        company.setUser(c.user);
        company.setOrderControl(allTypes);
        company.setOrderControl(c.control);
        POEntryData data(QZDM->KQDATA, view);
        data.LoadOrderTypeList();
        QStringList codes;
        for (const QString& text : data.OrderTypeList)
            codes << OrderTypeCodeOf(text);
        EXPECT_EQ(codes, c.offered);
        EXPECT_EQ(data.DefaultOrderType, c.defaultType);
        EXPECT_EQ(data.OrderTypeIndex, c.selected);
    }
}

TEST_F(POEntryDataTest, AnOrderHeldByAnotherWorkstationIsRefusedUntilReleased)
{
    company.appendOrder({ { QStringLiteral("ponumber"), QStringLiteral("P1") },
        { QStringLiteral("supplier"), FormatVendor(QStringLiteral("200")) }, { QStringLiteral("postatus"), 1 } });
    company.appendOrder({ { QStringLiteral("ponumber"), QStringLiteral("P2") },
        { QStringLiteral("supplier"), FormatVendor(QStringLiteral("310")) }, { QStringLiteral("postatus"), 1 } });
    // Plays the other workstation on the same data folder. Commands are sent as text and the reply
    // tells whether a claim succeeded or who holds the order.
    gfdmtest::Peer peer(company.dataFolder);
    ASSERT_EQ(peer.ask(QStringLiteral("register CLERK")), QStringLiteral("CLERK"));
    ASSERT_EQ(peer.ask(QStringLiteral("claim 1 P1")), QStringLiteral("CLAIMED"));
    open();
    // Showing a held order is allowed; only Edit is refused, and the header stays in browse state.
    entry->ShowOrder(QStringLiteral("P1"));
    try {
        entry->POHeader.Edit();
        ADD_FAILURE() << "edit allowed";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(),
            QStringLiteral("The current order is already being processed on another workstation by CLERK.\n"
                           "You cannot modify it at this time."));
    }
    EXPECT_EQ(entry->POHeader.State(), TDataSetState::dsBrowse);
    ASSERT_EQ(peer.ask(QStringLiteral("unlock 1 P1")), QStringLiteral("OK"));

    // Now this workstation edits it and holds it until it moves to another order.
    entry->POHeader.Edit();
    entry->POHeader.FieldByName(QStringLiteral("podesc")).SetAsString(QStringLiteral("Edited"));
    EXPECT_EQ(peer.ask(QStringLiteral("claim 1 P1")), QStringLiteral("HELD ") + SessionUserName);
    entry->ShowOrder(QStringLiteral("P2"));
    // The test never posts P1 itself: moving to P2 stored the pending edit and gave up the lock.
    EXPECT_EQ(stored(QStringLiteral("P1"), "podesc"), QStringLiteral("Edited"));
    EXPECT_EQ(peer.ask(QStringLiteral("claim 1 P1")), QStringLiteral("CLAIMED"));

    // Or until the window closes.
    entry->POHeader.Edit();
    EXPECT_EQ(peer.ask(QStringLiteral("claim 1 P2")), QStringLiteral("HELD ") + SessionUserName);
    entry->POHeader.Cancel();
    entry->CloseDown();
    // Closed and destroyed here, not in TearDown, so that the test can still ask whether P2 was
    // released.
    entry.reset();
    EXPECT_EQ(peer.ask(QStringLiteral("claim 1 P2")), QStringLiteral("CLAIMED"));
}

}
