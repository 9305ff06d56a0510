// The invoice window's data and rules on the sample company: header checks,
// the invoice's claim against a second workstation, receipts on an invoice,
// the typed-line rules and the stored totals.
#include "invoices/APInvData.h"

#include <cmath>

#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "invoices/InvoiceLineRules.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/GfdmPeer.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TypedLineJobs.h"

namespace {

using fieldaccess::fieldOf;
// Rounds to whole cents so that amounts held as doubles can be compared exactly: 100.00 shared
// over three lines gives 33.33 or 33.333..., and both become 3333. Halves round away from zero.
long long centsOf(double amount) { return std::llround(amount * 100.0); }

// Takes the place of the invoice window. Each call replaces the whole map, so a test reads the
// sums of the latest recalculation and not a history of them.
class RecordingView final : public APInvView {
public:
    void ShowFooters(const std::map<QString, double>& sums) override { footers = sums; }
    std::map<QString, double> footers;
};

// Each test gets its own company, scripted dialogs and open invoice data. The tests drive
// APInvData directly, setting fields and calling Post or ColumnEntered where a user would type,
// leave a row or enter a column.
class APInvDataTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the company exists before its database is handed to
    // APInvData. Open leaves the header in insert state, which lets storeInvoice fill in fields
    // without an Append.
    void SetUp() override
    {
        data = std::make_unique<APInvData>(QZDM->KQDATA, view);
        data->Open();
        // There is no real window here to become active, so the flag is set by hand.
        data->WindowActivated = true;
    }
    void TearDown() override
    {
        // An injected failure that a test left armed is taken off first; otherwise it could strike
        // a write made while closing down.
        FaultInjection::Clear();
        data->CloseDown();
        // The data goes before the script is read, so that a dialog raised while closing or
        // destroying it is still counted. It must also go before the view and company it works
        // with, which outlive this method.
        data.reset();
        EXPECT_EQ(script.failures(), QStringList());
    }
    // Sets the field through SetValue, so the checks on the typed value run at once and a refusal
    // is thrown from here. The header must already be in insert or edit state.
    void header(const char* name, const QVariant& value) { fieldOf(data->APINHead, name).SetValue(value); }
    // A stored invoice of ACME, shown.
    void storeInvoice(const QString& number)
    {
        // The vendor goes in before the number because a number counts as a duplicate for its
        // vendor. The header must still be a new one, as Open leaves it.
        header("supplier", QStringLiteral("ACME"));
        header("invoiceno", number);
        data->APINHead.Post();
    }
    // Stores a row through a table of its own, past the events of the invoice data's tables, as
    // another program or workstation would. Tables already open in the data may need a Refresh to
    // show it. The map hands over its fields sorted by name, not in the order written in the test,
    // so this does not suit values that depend on entry order.
    void append(const char* table, const QVariantMap& values)
    {
        TtbTable file(&QZDM->KQDATA);
        file.SetTableName(QLatin1String(table));
        file.Open();
        file.Append();
        for (auto it = values.begin(); it != values.end(); ++it)
            file.FieldByName(it.key()).SetValue(it.value());
        file.Post();
    }
    // Gives the text a step is refused with, so that tests compare the whole message. Steps that
    // end in a silent EAbort are checked with EXPECT_THROW instead.
    std::string refusal(const std::function<void()>& step) { return testsupport::refusalOf(step); }

    // The order of these members matters: installation is built on script and so must follow it,
    // and destruction runs the other way round, which keeps the dialogs answered until the company
    // is gone.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    RecordingView view;
    // Held by pointer because it can be created only once the company is up, and because TearDown
    // has to destroy it ahead of the other members.
    std::unique_ptr<APInvData> data;
};

// One new header is taken through the refusals in turn. A refused Post leaves it in insert state
// with its other values, so the next value is set straight away without a new Append.
TEST_F(APInvDataTest, HeaderChecksRefuseDuplicatesAndStoreANewInvoiceWithItsTerms)
{
    EXPECT_EQ(data->APINHead.State(), TDataSetState::dsInsert);
    // Neither vendor nor number: the header is simply not stored.
    EXPECT_THROW(data->APINHead.Post(), EAbort);
    header("supplier", QStringLiteral("ACME"));
    // Vendor() gives the key in its stored form, so it is compared with the formatted code and not
    // with the text typed.
    EXPECT_EQ(data->Vendor(), FormatVendor(QStringLiteral("ACME")));
    EXPECT_EQ(fieldOf(data->APINHead, "vendorname").AsString(), QStringLiteral("Acme Lumber & Supply"));
    EXPECT_EQ(refusal([&] { data->APINHead.Post(); }), "Invoice number cannot be blank");
    // Known only to the host's payables: refused at the store, the box cleared.
    header("invoiceno", QStringLiteral("A-20931"));
    EXPECT_EQ(refusal([&] { data->APINHead.Post(); }), "Invoice Number already exists in Accounts Payable!");
    EXPECT_EQ(data->InvoiceNumber(), QString());
    // Stored meanwhile by another workstation: refused at the store, the box cleared.
    header("invoiceno", QStringLiteral("A-30000"));
    // The row is added only after the number has been typed. The check made while typing has
    // therefore passed, and only the check at the store can find the duplicate.
    append("apinhead", { { "supplier", data->Vendor() }, { "invoiceno", "A-30000" } });
    EXPECT_EQ(refusal([&] { data->APINHead.Post(); }), "Invoice Number already exists in Purchasing!");
    EXPECT_EQ(data->InvoiceNumber(), QString());
    header("invoiceno", QStringLiteral("A-21007"));
    // The vendor's terms code "30": thirty days on, 2 % at ten days.
    header("invdate", QDate(2024, 3, 1));
    // The due dates are already there before the Post, worked out as the invoice date is set: 1
    // March plus 30 days is 31 March, plus 10 days is 11 March. The accounting date follows the
    // invoice date itself.
    EXPECT_EQ(fieldOf(data->APINHead, "paymentdate").AsDateTime().date(), QDate(2024, 3, 31));
    EXPECT_EQ(fieldOf(data->APINHead, "discountdate").AsDateTime().date(), QDate(2024, 3, 11));
    EXPECT_EQ(fieldOf(data->APINHead, "accountingdate").AsDateTime().date(), QDate(2024, 3, 1));
    data->APINHead.Post();
    EXPECT_EQ(fieldOf(data->APINHead, "StatusText").AsString(), QStringLiteral("Pending"));

    // The saved invoice's number and vendor never change.
    EXPECT_EQ(refusal([&] {
        data->APINHead.Edit();
        header("invoiceno", QStringLiteral("A-21008"));
    }),
        "You cannot change the invoice number. Press escape to cancel the change.");
    // No second Edit is needed: the refused number left the header in edit state. The Cancel below
    // then drops the attempt, so the stored invoice stays as it was.
    EXPECT_EQ(refusal([&] { header("supplier", QStringLiteral("200")); }),
        "You cannot change the vendor for an invoice. Press escape to cancel the change.");
    data->APINHead.Cancel();

    // The same number again for the vendor: refused as typed, and in Purchasing at the store.
    data->StartNewInvoice();
    EXPECT_EQ(fieldOf(data->APINHead, "invdate").AsDateTime().date(), QDate(2024, 3, 1));
    // The new header has a date but no vendor yet, and without a vendor there are no terms to
    // count from.
    EXPECT_TRUE(fieldOf(data->APINHead, "paymentdate").IsNull());
    header("supplier", QStringLiteral("ACME"));
    // The date a new invoice starts with gives the terms as soon as the vendor is known.
    EXPECT_EQ(fieldOf(data->APINHead, "paymentdate").AsDateTime().date(), QDate(2024, 3, 31));
    EXPECT_EQ(fieldOf(data->APINHead, "discountdate").AsDateTime().date(), QDate(2024, 3, 11));
    // The number is typed in lower case on purpose: a-21007 has to match the stored A-21007. Here
    // the refusal comes from setting the field, before any Post.
    EXPECT_EQ(
        refusal([&] { header("invoiceno", QStringLiteral("a-21007")); }), "Invoice Number already exists!");
    header("invoiceno", QStringLiteral("A-21009"));
    header("supplier", QString());
    // With a number present the missing vendor is named, while the header with neither value ended
    // in a silent EAbort at the start of the test.
    EXPECT_EQ(refusal([&] { data->APINHead.Post(); }), "Vendor cannot be blank");
    // Leaving a new header without a number discards it.
    header("supplier", QStringLiteral("ACME"));
    header("invoiceno", QString());
    data->GoFirst();
    EXPECT_EQ(data->InvoiceNumber().trimmed(), QStringLiteral("A-21007"));
    data->APINHead.Last();
    EXPECT_EQ(data->InvoiceNumber().trimmed(), QStringLiteral("A-30000"));
}

TEST_F(APInvDataTest, AnUnknownVendorIsRefusedOrTakenToTheHostsVendorEntry)
{
    // MayAddVendors is global and would carry over into later tests, so its value is kept and put
    // back at the end. A failed EXPECT does not leave the test, so the restoring line is still
    // reached.
    const bool mayAdd = MayAddVendors;
    MayAddVendors = false;
    EXPECT_EQ(refusal([&] { header("supplier", QStringLiteral("NOSUCH")); }), "Vendor NOSUCH not set up.");
    // A user who may add vendors is taken to the host's vendor entry, which
    // ends the change.
    MayAddVendors = true;
    QString added;
    // Stands in for the host's vendor entry. It notes the code it was given, then throws EAbort,
    // which passes through the field change to the caller; the vendor therefore stays empty, as
    // checked below.
    data->AddVendor = [&added](const QString& vendor) {
        added = vendor;
        throw EAbort();
    };
    EXPECT_THROW(header("supplier", QStringLiteral("NEWV")), EAbort);
    EXPECT_EQ(added, QStringLiteral("NEWV"));
    EXPECT_EQ(data->Vendor(), QString());
    MayAddVendors = mayAdd;
}

// The peer acts as a second session, claiming and unlocking the same invoice by its id of vendor
// and number. The claim is tested from both sides: first this session holds the invoice, then
// CLERK does.
TEST_F(APInvDataTest, ASecondWorkstationIsRefusedAtItsFirstChangeNamingTheHolder)
{
    storeInvoice(QStringLiteral("A-21007"));
    const QString id = QStringLiteral("ACME-A-21007");
    gfdmtest::Peer peer(company.dataFolder);
    ASSERT_EQ(peer.ask(QStringLiteral("register CLERK")), QStringLiteral("CLERK"));
    // Storing the invoice claimed it for this session.
    EXPECT_EQ(peer.ask(QStringLiteral("claim 4 ") + id), QStringLiteral("HELD ") + SessionUserName);
    // Moving off it lets it go.
    data->StartNewInvoice();
    ASSERT_EQ(peer.ask(QStringLiteral("claim 4 ") + id), QStringLiteral("CLAIMED"));
    // Going to an invoice that another session holds is allowed; the claim is checked at the first
    // attempt to change something.
    ASSERT_TRUE(data->GoToInvoice(FormatVendor(QStringLiteral("ACME")), QStringLiteral("A-21007")));
    const std::string held
        = "The Current invoice is already being processed on another workstation by CLERK.\n"
          "  You cannot modify it at this time.";
    // Three ways into a change are tried, a header edit, a new line and adding receipts, and all
    // must give the same text. The refused Edit must also leave the header in browse state.
    EXPECT_EQ(refusal([&] { data->APINHead.Edit(); }), held);
    EXPECT_EQ(refusal([&] { data->APINTrans.Append(); }), held);
    EXPECT_EQ(refusal([&] { data->PrepareAddReceipts(); }), held);
    EXPECT_EQ(data->APINHead.State(), TDataSetState::dsBrowse);
    ASSERT_EQ(peer.ask(QStringLiteral("unlock 4 ") + id), QStringLiteral("OK"));
    // Once CLERK has let go, the same Edit succeeds without moving off the invoice and back, so
    // the earlier refusal is not remembered.
    data->APINHead.Edit();
    header("description", QStringLiteral("Framing lumber"));
    data->APINHead.Post();
}

// The states are written straight into the file, since what matters here is how a stored invoice
// is treated and not how it got there. Two of the rows carry two flags, which shows which text
// wins.
TEST_F(APInvDataTest, PostedSentAndVoidedInvoicesRefuseEveryChange)
{
    const QString acme = FormatVendor(QStringLiteral("ACME"));
    append("apinhead", { { "supplier", acme }, { "invoiceno", "P-1" }, { "posted", true } });
    append("apinhead",
        { { "supplier", acme }, { "invoiceno", "S-1" }, { "posted", true }, { "postedtokq", true } });
    append(
        "apinhead", { { "supplier", acme }, { "invoiceno", "V-1" }, { "voided", true }, { "posted", true } });
    // Gives P-1 a line, so that editing and deleting are refused for the posted invoice and not
    // for want of a line.
    append("apintrans", { { "invoicelineno", 900 }, { "invoiceno", "P-1" }, { "supplier", acme } });
    // The header is still the new one that Open started. It is dropped and the table reread, so
    // that GoToInvoice can find the rows just added.
    data->APINHead.Cancel();
    data->APINHead.Refresh();

    ASSERT_TRUE(data->GoToInvoice(acme, QStringLiteral("P-1")));
    EXPECT_EQ(refusal([&] { data->APINHead.Edit(); }),
        "This invoice has been Posted and therefore cannot be changed");
    EXPECT_EQ(refusal([&] { data->APINTrans.Append(); }),
        "This invoice has been posted.  You can not add any additional lines.");
    EXPECT_EQ(
        refusal([&] { data->APINTrans.Edit(); }), "This invoice has been posted.  You can not edit lines.");
    EXPECT_EQ(refusal([&] { data->Lines().DeleteLine(); }),
        "This invoice has been posted.  You can not delete lines.");
    EXPECT_EQ(refusal([&] { data->PrepareAddReceipts(); }),
        "This invoice has been Posted and therefore cannot be changed");
    // S-1 is both posted and sent on; the text about Accounts Payable takes precedence over the
    // plain posted one.
    ASSERT_TRUE(data->GoToInvoice(acme, QStringLiteral("S-1")));
    EXPECT_EQ(refusal([&] { data->PrepareAddReceipts(); }),
        "This invoice has been posted to Accounts Payable and therefore cannot be changed.");
    ASSERT_TRUE(data->GoToInvoice(acme, QStringLiteral("V-1")));
    // V-1 is posted as well as voided, and voided wins in the status text, in the header edit and
    // in the new line, where a posted invoice would give its own text about lines.
    EXPECT_EQ(fieldOf(data->APINHead, "StatusText").AsString(), QStringLiteral("Voided"));
    EXPECT_EQ(refusal([&] { data->APINHead.Edit(); }),
        "This invoice has been Voided and therefore cannot be changed");
    EXPECT_EQ(refusal([&] { data->APINTrans.Append(); }),
        "This invoice has been Voided and therefore cannot be changed");
}

TEST_F(APInvDataTest, AddingAReceiptLinksItAndMarksItsLinesConfirmedOnThisInvoice)
{
    const QString acme = FormatVendor(QStringLiteral("ACME"));
    // Receipt 000050 meets the conditions for being added, while 000051 differs in not being
    // posted. The receipt has its own vendor name, so that the test can tell where the invoice's
    // name came from.
    append("recheader",
        { { "recnumber", "000050" }, { "supplier", acme }, { "posted", true }, { "type", 1 },
            { "recdate", QDate(2024, 2, 20) }, { "vendorname", "Acme at the dock" } });
    append(
        "recheader", { { "recnumber", "000051" }, { "supplier", acme }, { "posted", false }, { "type", 1 } });
    append("rectrans", { { "receiptlineno", 501 }, { "recnumber", "000050" }, { "polineno", 1 } });
    append("rectrans",
        { { "receiptlineno", 502 }, { "recnumber", "000050" }, { "polineno", 2 }, { "conftt", true } });
    storeInvoice(QStringLiteral("A-21007"));
    data->APINHead.Edit();
    // Storing the invoice filled in the vendor's name. It is emptied so that the name on the
    // receipt can come in when the receipt is added.
    fieldOf(data->APINHead, "vendorname").SetAsString(QString());
    data->APINHead.Post();
    append("apintrans",
        { { "invoicelineno", 700 }, { "invoiceno", "A-21007" }, { "supplier", acme },
            { "receiptno", "000050" }, { "receiptlineno", 501 }, { "qtyreceived", 4 },
            { "valuereceived", 50.0 } });

    // Not a posted type-1 receipt of the vendor: nothing happens.
    EXPECT_FALSE(data->AddReceipt(QStringLiteral("000051")));
    EXPECT_FALSE(data->AddReceipt(QStringLiteral("999999")));
    EXPECT_TRUE(data->APINDetail.IsEmpty());

    ASSERT_TRUE(data->AddReceipt(QStringLiteral("000050")));
    EXPECT_EQ(data->APINDetail.RecordCount(), 1);
    EXPECT_EQ(fieldOf(data->APINHead, "datereceived").AsDateTime().date(), QDate(2024, 2, 20));
    EXPECT_EQ(fieldOf(data->APINHead, "vendorname").AsString(), QStringLiteral("Acme at the dock"));
    data->RecTrans.First();
    EXPECT_TRUE(fieldOf(data->RecTrans, "conftt").AsBoolean());
    EXPECT_TRUE(fieldOf(data->RecTrans, "confirmed").AsBoolean());
    EXPECT_DOUBLE_EQ(fieldOf(data->RecTrans, "confirmedrate").AsFloat(), 12.5);
    data->RecTrans.Next();
    EXPECT_FALSE(fieldOf(data->RecTrans, "conftt").AsBoolean());
    // Adding it again adds no second link.
    ASSERT_TRUE(data->AddReceipt(QStringLiteral("000050")));
    EXPECT_EQ(data->APINDetail.RecordCount(), 1);

    // Removing it unconfirms its lines, deletes its invoice lines and the link.
    script.answer(
        DialogButton::Yes, QStringLiteral("Are you sure you want to delete 000050 from this invoice."));
    // DeleteReceipt asks before it removes anything, so the answer has to be queued ahead of the
    // call.
    ASSERT_TRUE(data->DeleteReceipt());
    EXPECT_TRUE(data->APINDetail.IsEmpty());
    EXPECT_TRUE(data->APINTrans.IsEmpty());
    // Read through a separate table, so that the check sees what was stored in the receipt file
    // and not what the invoice data's own table still shows.
    TtbTable lines(&QZDM->KQDATA);
    lines.SetTableName(QStringLiteral("rectrans"));
    lines.Open();
    ASSERT_TRUE(lines.FindKey({ 501 }));
    EXPECT_FALSE(fieldOf(lines, "confirmed").AsBoolean());
    EXPECT_DOUBLE_EQ(fieldOf(lines, "confirmedvalue").AsFloat(), 0.0);
}

// Runs the job cases shared with other line entry through this invoice's job field. Every case
// gets a new line that is cancelled afterwards, so no job or default carries over to the next.
TEST_F(APInvDataTest, TypedJobsAreCheckedAsOnEveryLine)
{
    storeInvoice(QStringLiteral("A-21008"));
    for (const testsupport::TypedLineJob& c : testsupport::kTypedLineJobs) {
        SCOPED_TRACE(c.typed);
        data->APINTrans.Append();
        EXPECT_EQ(testsupport::JobCheckOutcome(
                      script, [&](const QString& job) { fieldOf(data->APINTrans, "job").SetAsString(job); }, c.typed),
            c.outcome);
        data->APINTrans.Cancel();
    }
}

TEST_F(APInvDataTest, TypedLineRulesRefuseBadEntriesWithTheirTexts)
{
    storeInvoice(QStringLiteral("A-21007"));
    // One refusal: the values of before are set first and must be accepted, then either the field
    // is given its value or, with an empty field name, the line is posted.
    struct Case {
        const char* name;
        // A list and not a map, because the order counts: the account is emptied after the amount
        // and the cost code after the job, so a default brought in by the first value is gone
        // again.
        std::vector<std::pair<const char*, QVariant>> before;
        const char* field; // empty: store the line
        QVariant value;
        const char* refusal;
    };
    const std::vector<Case> cases = {
        { "equipment on a job line", { { "job", "24-1002" } }, "equipment", "EXC-002",
            "This line has job information and cannot have equipment information as well." },
        { "job on an equipment line", { { "equipment", "EXC-002" } }, "job", "24-1002",
            "This line has equipment information and cannot have job information as well." },
        { "closed job", {}, "job", "23-0950", "This job is closed and can not accept entries." },
        { "short job", {}, "job", "1",
            "Incorrect Job Format.\rInsufficient digits entered.\rPlease reenter the Job." },
        { "long job", {}, "job", "1234567890123",
            "Incorrect Job Format.\rToo many digits entered.\rPlease reenter the Job." },
        { "extra without job", {}, "extra", "1", "You cannot enter an extra without a job." },
        { "cost code without job", {}, "costcode", "06-10-100",
            "You cannot enter a costcode without a job." },
        { "category without job", {}, "category", "MAT", "You cannot enter a category without a job." },
        { "unknown account", {}, "glaccount", "99-99-99999.99", "Account does not exist!" },
        { "unknown item", {}, "itemcode", "NO-SUCH-ITEM", "Item not found" },
        { "unknown location", {}, "location", "NOWHERE", "Location does not exist" },
        { "unknown retainage code", {}, "retentionrule", "ZZZ", "Retainage Code not valid." },
        { "unknown equipment", {}, "equipment", "NOSUCH", "Equipment does not exist!" },
        { "50.00 without account", { { "valuereceived", 50.0 }, { "glaccount", "" } }, "", {},
            "GL Account must not be blank for an amount line." },
        { "job without cost code", { { "job", "24-1002" }, { "costcode", "" } }, "", {},
            "Costcode cannot be blank." },
        { "equipment without its cost code", { { "equipment", "EXC-002" } }, "", {},
            "Equipment Cost Code cannot be blank" },
    };
    // Each case works on a fresh line and cancels it, also after a refused Post. The record count
    // of 1 at the end of the test relies on none of them being stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data->APINTrans.Append();
        for (const auto& [name, value] : c.before)
            fieldOf(data->APINTrans, name).SetValue(value);
        const std::string refused = refusal([&] {
            if (*c.field == '\0')
                data->APINTrans.Post();
            else
                fieldOf(data->APINTrans, c.field).SetValue(c.value);
        });
        EXPECT_EQ(refused, c.refusal);
        data->APINTrans.Cancel();
    }
    // A line of 0.00 without an account is stored; a counter of 0 gives number 1 and keeps 2.
    {
        // The control table is shared through QZDM, so it is used within a TableScope, and the
        // block ends that scope before the lines below draw their numbers.
        TtbTable& control = QZDM->APCtl;
        const TableScope scope(control);
        control.First();
        control.Edit();
        control.FieldByName(QStringLiteral("nextinvlineno")).SetAsInteger(0);
        control.FieldByName(QStringLiteral("nextaddonlineno")).SetAsInteger(0);
        control.Post();
    }
    data->APINTrans.Append();
    EXPECT_EQ(fieldOf(data->APINTrans, "invoicelineno").AsLargeInt(), 1);
    // The add-on is started while the invoice line is still unsaved; the two have separate
    // counters, so both get number 1.
    data->APINAddons.Append();
    EXPECT_EQ(fieldOf(data->APINAddons, "lineno").AsLargeInt(), 1);
    data->APINAddons.Cancel();
    {
        TtbTable& control = QZDM->APCtl;
        const TableScope scope(control);
        // Rereads the stored counters. Both stand at 2 although the line is not posted yet and the
        // add-on was cancelled: a number is taken at Append and is not given back.
        control.Refresh();
        control.First();
        EXPECT_EQ(control.FieldByName(QStringLiteral("nextinvlineno")).AsLargeInt(), 2);
        EXPECT_EQ(control.FieldByName(QStringLiteral("nextaddonlineno")).AsLargeInt(), 2);
    }
    fieldOf(data->APINTrans, "description").SetAsString(QStringLiteral("Note line"));
    data->APINTrans.Post();
    EXPECT_EQ(data->APINTrans.RecordCount(), 1);
}

TEST_F(APInvDataTest, AJobLineAndAStockLineAreCheckedPricedAndTotalled)
{
    storeInvoice(QStringLiteral("A-21007"));
    TtbTable& line = data->APINTrans;
    line.Append();
    fieldOf(line, "job").SetAsString(QStringLiteral("24-1002"));
    // The vendor's default cost code, valid for the job, comes in with the cost-code column.
    EXPECT_EQ(fieldOf(line, "costcode").AsString(), QString());
    // Without a grid the test reports the column change itself. Setting the job alone leaves the
    // cost code empty; entering the column fills it in, and the category works the same way.
    data->Lines().ColumnEntered(QStringLiteral("costcode"));
    EXPECT_EQ(fieldOf(line, "costcode").AsString(), FormatCostCode(QStringLiteral("06-10-100")));
    data->Lines().ColumnEntered(QStringLiteral("category"));
    EXPECT_EQ(fieldOf(line, "category").AsString().trimmed(), QStringLiteral("MAT"));
    fieldOf(line, "qtyreceived").SetAsFloat(120);
    fieldOf(line, "rate").SetAsFloat(6.85);
    // The amount follows from quantity and rate: 120 at 6.85 is 822.00. The account has come in by
    // default too, though the test sets none.
    EXPECT_DOUBLE_EQ(fieldOf(line, "valuereceived").AsFloat(), 822.0);
    EXPECT_FALSE(fieldOf(line, "glaccount").AsString().trimmed().isEmpty());
    line.Post();

    line.Append();
    fieldOf(line, "itemcode").SetAsString(QStringLiteral("CEMENT-94"));
    EXPECT_EQ(fieldOf(line, "location").AsString().trimmed(), QStringLiteral("MAIN"));
    // The item's order unit, a pallet of 42 bags, priced from its cost and the unit's factor.
    EXPECT_EQ(fieldOf(line, "uom").AsString().trimmed(), QStringLiteral("PLT"));
    // The item's description has 36 characters and the line keeps the first 30.
    EXPECT_EQ(fieldOf(line, "description").AsString(),
        QStringLiteral("Portland Cement Type I/II, 94 lb bag").left(30));
    fieldOf(line, "uom").SetAsString(QStringLiteral("BAG"));
    EXPECT_DOUBLE_EQ(fieldOf(line, "convfact").AsFloat(), 1.0);
    EXPECT_DOUBLE_EQ(fieldOf(line, "rate").AsFloat(), 14.25);
    fieldOf(line, "qtyreceived").SetAsFloat(2);
    EXPECT_DOUBLE_EQ(fieldOf(line, "valuereceived").AsFloat(), 28.5);
    // A unit change reprices the line.
    fieldOf(line, "uom").SetAsString(QStringLiteral("PLT"));
    // The quantity of 2 stays while the rest follows the unit: one pallet is 42 bags at 14.25, so
    // 598.50; two are 1,197.00, and in bags the quantity is 84.
    EXPECT_DOUBLE_EQ(fieldOf(line, "convfact").AsFloat(), 42.0);
    EXPECT_DOUBLE_EQ(fieldOf(line, "rate").AsFloat(), 598.5);
    EXPECT_DOUBLE_EQ(fieldOf(line, "valuereceived").AsFloat(), 1197.0);
    EXPECT_DOUBLE_EQ(fieldOf(line, "qtyinsum").AsFloat(), 84.0);
    line.Post();

    // Acme's taxes are charged by the vendor: the line's tax is all actual.
    if (TaxInUse()) {
        EXPECT_EQ(centsOf(fieldOf(line, "taxAC").AsFloat()), centsOf(fieldOf(line, "tax").AsFloat()));
        EXPECT_EQ(centsOf(fieldOf(line, "taxLB").AsFloat()), 0);
    }
    // Every stored line recalculated the header.
    EXPECT_EQ(centsOf(fieldOf(data->APINHead, "recvalue").AsFloat()), centsOf(2019.0));
    // The two lines make 822.00 + 1,197.00 = 2,019.00. The header field and the sum sent to the
    // view must agree, and tax is in neither of them.
    EXPECT_EQ(centsOf(view.footers.at(QStringLiteral("ValueReceived"))), centsOf(2019.0));
    // The header's tax is the lines' own tax plus their share of prorated tax. The sum is rounded
    // once at the end, so that small errors of the doubles do not count.
    double tax = 0;
    for (line.First(); !line.Eof(); line.Next())
        tax += fieldOf(line, "tax").AsFloat() + fieldOf(line, "proratetaxamt").AsFloat();
    EXPECT_EQ(centsOf(fieldOf(data->APINHead, "tax").AsFloat()), TaxInUse() ? centsOf(tax) : 0);

    // Clearing the job clears its codes and re-defaults the account.
    line.First();
    line.Edit();
    fieldOf(line, "job").SetAsString(QString());
    EXPECT_EQ(fieldOf(line, "costcode").AsString(), QString());
    EXPECT_EQ(fieldOf(line, "category").AsString(), QString());
    line.Cancel();
}

TEST_F(APInvDataTest, RecalcTotalsStoresSharesInCentsAndWritesOnlyChangedLines)
{
    storeInvoice(QStringLiteral("A-21007"));
    const QString acme = FormatVendor(QStringLiteral("ACME"));
    // With the field events off, the amount and the account x go in without the entry checks,
    // which refuse an unknown account. The test needs three equal lines, not valid accounts.
    data->FieldEventsOff = true;
    for (int i = 0; i < 3; ++i) {
        data->APINTrans.Append();
        fieldOf(data->APINTrans, "valuereceived").SetAsFloat(300);
        fieldOf(data->APINTrans, "glaccount").SetAsString(QStringLiteral("x"));
        data->APINTrans.Post();
    }
    data->FieldEventsOff = false;
    append("apinaddchg",
        { { "lineno", 1 }, { "invoiceno", "A-21007" }, { "supplier", acme }, { "addchgamt", 100.0 } });
    append("apinaddchg",
        { { "lineno", 2 }, { "invoiceno", "A-21007" }, { "supplier", acme }, { "addchgamt", 10.0 },
            { "altsupplier", "200" } });
    // The add-ons were stored through another table, so they have to be reread before the totals
    // can include them.
    data->APINAddons.Refresh();
    data->RecalcTotals();
    EXPECT_EQ(data->LastRecalcLineWrites, 3);
    std::vector<long long> own, alternate;
    for (data->APINTrans.First(); !data->APINTrans.Eof(); data->APINTrans.Next()) {
        own.push_back(centsOf(fieldOf(data->APINTrans, "prorateamount").AsFloat()));
        alternate.push_back(centsOf(fieldOf(data->APINTrans, "altsupprorate").AsFloat()));
    }
    // 100.00 over three equal lines is 33.33 each, which leaves 0.01; the last line takes it, so
    // the shares add up to exactly 100.00. The 10.00 of the alternate vendor is split apart from
    // it: 3.33, 3.33 and 3.34.
    EXPECT_EQ(own, (std::vector<long long> { 3333, 3333, 3334 }));
    EXPECT_EQ(alternate, (std::vector<long long> { 333, 333, 334 }));
    EXPECT_EQ(centsOf(fieldOf(data->APINHead, "proratetotal").AsFloat()), 10000);
    EXPECT_EQ(centsOf(fieldOf(data->APINHead, "addsupproratetot").AsFloat()), 1000);
    // Three lines of 300.00 plus the 100.00 add-on make 1,000.00. The 10.00 charged by the
    // alternate vendor is left out, as it is not part of this invoice's value.
    EXPECT_EQ(centsOf(fieldOf(data->APINHead, "recvalue").AsFloat()), 100000);
    // Nothing moved: nothing is written again.
    data->RecalcTotals();
    EXPECT_EQ(data->LastRecalcLineWrites, 0);

    // A failure while storing: the lines roll back, the header keeps its stored totals.
    append("apinaddchg",
        { { "lineno", 3 }, { "invoiceno", "A-21007" }, { "supplier", acme }, { "addchgamt", 50.0 } });
    data->APINAddons.Refresh();
    // The add-ons now come to 150.00, so every line's share moves from about 33.33 to 50.00 and
    // has to be written. The failure is set for the fourth write, when earlier ones must be
    // undone.
    FaultInjection::FailAtWrite(4);
    EXPECT_THROW(data->RecalcTotals(), EDatabaseError);
    // The flag has to be down again after the exception as well, or the data would go on as if a
    // store were still running.
    EXPECT_FALSE(data->Posting);
    EXPECT_EQ(centsOf(fieldOf(data->APINHead, "proratetotal").AsFloat()), 10000);
    data->APINTrans.First();
    EXPECT_EQ(centsOf(fieldOf(data->APINTrans, "prorateamount").AsFloat()), 3333);
    // Removing the add-ons takes every share off.
    data->APINAddons.First();
    // Delete leaves the table on a remaining row, so the loop needs no Next and ends when the
    // table is empty.
    while (!data->APINAddons.IsEmpty())
        data->APINAddons.Delete();
    data->RecalcTotals();
    EXPECT_EQ(centsOf(fieldOf(data->APINHead, "proratetotal").AsFloat()), 0);
    EXPECT_EQ(centsOf(fieldOf(data->APINHead, "recvalue").AsFloat()), 90000);
}

TEST_F(APInvDataTest, LineServicesRetainageVendorItemCodesSearchAndTaxRows)
{
    storeInvoice(QStringLiteral("A-21007"));
    const QString acme = FormatVendor(QStringLiteral("ACME"));
    TtbTable& line = data->APINTrans;

    // A rule holding 100.00 on a line of 1,000.00 with 70.00 tax holds 107.00.
    append("poretrule", { { "retrulecode", "R10" }, { "parameter1", 10.0 } });
    line.Append();
    fieldOf(line, "glaccount").SetAsString(QStringLiteral("01-10-55000.00"));
    fieldOf(line, "valuereceived").SetAsFloat(1000);
    fieldOf(line, "tax").SetAsFloat(70);
    // The amount and the tax are in before the rule, because entering the rule works out the
    // retention from them: 10 % of 1,000.00 is 100.00 and of 70.00 is 7.00.
    fieldOf(line, "retentionrule").SetAsString(QStringLiteral("R10"));
    EXPECT_EQ(centsOf(fieldOf(line, "retention").AsFloat()), 10700);

    // A vendor item code typed on an item line is learned for the vendor and item ...
    fieldOf(line, "itemcode").SetAsString(QStringLiteral("REBAR-4"));
    fieldOf(line, "SupplierItemCode").SetAsString(QStringLiteral("RB4-ACME"));
    line.Post();
    {
        TtbTable vendorItems(&QZDM->KQDATA);
        vendorItems.SetTableName(QStringLiteral("icsuppitms"));
        vendorItems.Open();
        ASSERT_TRUE(vendorItems.Locate(QStringLiteral("itemcode;supplier"),
            QVariantList { QStringLiteral("REBAR-4"), acme }, loCaseInsensitive));
        EXPECT_EQ(fieldOf(vendorItems, "suppliersitemcode").AsString().trimmed(), QStringLiteral("RB4-ACME"));
    }
    // ... and typed on a line without an item, it fills in the item it stands for.
    line.Append();
    fieldOf(line, "SupplierItemCode").SetAsString(QStringLiteral("PLY-CDX-34"));
    EXPECT_EQ(fieldOf(line, "itemcode").AsString().trimmed(), QStringLiteral("PLY-3/4"));
    line.Cancel();

    // Deleting a line deletes its tax rows.
    line.First();
    // The number is read before the deletion, as the line is gone afterwards and its tax rows are
    // told apart by it.
    const qint64 number = fieldOf(line, "invoicelineno").AsLargeInt();
    append("invtax", { { "invoicelineno", number }, { "TaxType", "ST" } });
    // This row belongs to another line number and has to survive, which shows that the deletion is
    // limited to the line's own rows.
    append("invtax", { { "invoicelineno", number + 1000 }, { "TaxType", "ST" } });
    if (!data->INVTAX.Active())
        data->INVTAX.Open();
    data->Lines().DeleteLine();
    EXPECT_TRUE(line.IsEmpty());
    TtbTable taxRows(&QZDM->KQDATA);
    taxRows.SetTableName(QStringLiteral("invtax"));
    taxRows.Open();
    // With tax in use, one of the two rows goes with the line; with tax not in use, the tax rows
    // are left alone and both remain.
    EXPECT_EQ(taxRows.RecordCount(), TaxInUse() ? 1 : 2);

    // The invoice search finds a numeric vendor stored right-justified.
    append("apinhead", { { "supplier", FormatVendor(QStringLiteral("200")) }, { "invoiceno", "C-77" } });
    data->APInvList.Refresh();
    ASSERT_TRUE(data->SearchInvoiceList(QStringLiteral("200")));
    EXPECT_EQ(fieldOf(data->APInvList, "invoiceno").AsString().trimmed(), QStringLiteral("C-77"));
    // The search takes the start of a vendor code in either case, so ac finds ACME. GoToInvoice
    // below is instead given the formatted vendor and the full number.
    ASSERT_TRUE(data->SearchInvoiceList(QStringLiteral("ac")));
    EXPECT_EQ(fieldOf(data->APInvList, "invoiceno").AsString().trimmed(), QStringLiteral("A-21007"));
    EXPECT_FALSE(data->SearchInvoiceList(QStringLiteral("zz")));
    ASSERT_TRUE(data->GoToInvoice(FormatVendor(QStringLiteral("200")), QStringLiteral("C-77")));
    EXPECT_EQ(data->InvoiceNumber().trimmed(), QStringLiteral("C-77"));
}

TEST_F(APInvDataTest, EnteringTheCostCodeColumnOffersTheDefaultFromTheStandardList)
{
    storeInvoice(QStringLiteral("A-21007"));
    TtbTable& line = data->APINTrans;
    line.Append();
    // Job 24-1003 lacks the vendor's default 06-10-100: the job asks first, No leaves it out.
    script.answer(DialogButton::No, QStringLiteral("is not valid for this job."));
    // Setting the job raises the question about the default, so its answer is queued first. The No
    // applies to this one time: entering the column asks again and gets the Yes.
    fieldOf(line, "job").SetAsString(QStringLiteral("24-1003"));
    EXPECT_EQ(fieldOf(line, "costcode").AsString(), QString());
    script.answer(DialogButton::Yes, QStringLiteral("is not valid for this job."));
    data->Lines().ColumnEntered(QStringLiteral("costcode"));
    EXPECT_EQ(fieldOf(line, "costcode").AsString(), FormatCostCode(QStringLiteral("06-10-100")));
    // Filled in, it was added to the job from the standard list without a second question.
    EXPECT_FALSE(data->Lines().AddFromStandardList);
    EXPECT_EQ(KQJCDM->CostCodeExists(
                  fieldOf(line, "job").AsString(), QString(), fieldOf(line, "costcode").AsString()),
        1);
    // A job change whose job has the default leaves a cost code the new job has as it is.
    fieldOf(line, "costcode").SetAsString(QStringLiteral("03-30-100"));
    fieldOf(line, "job").SetAsString(QStringLiteral("24-1002"));
    EXPECT_EQ(fieldOf(line, "costcode").AsString(), FormatCostCode(QStringLiteral("03-30-100")));
    // Both queued answers have been used, one by the job and one by the column; the later change
    // to job 24-1002 had none waiting for it.
    EXPECT_EQ(script.pendingSteps(), 0);
    line.Cancel();
}

}
