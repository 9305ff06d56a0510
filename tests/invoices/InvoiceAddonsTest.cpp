// The add-on charges of an invoice on the sample company: numbering from
// APCTL, the invoice's claim, totals after store and delete, the alternate
// vendor found as typed or in key form, and storing on closing.
#include "invoices/InvoiceAddons.h"

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/HostKeyFormat.h"
#include "invoices/APInvData.h"
#include "platform/core/Errors.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/GfdmPeer.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;

// Enters add-on charges on a stored invoice through APInvData and checks how the rows, the
// invoice's lines and the header's totals follow. SetUp stores the header before the line, and
// that line of 300.00 gives the add-ons something to be spread over. Tests start a row with
// newAddon, which leaves it unstored, and then choose whether it is stored by Post, by a further
// NewAddon or by CloseDown. Script, company and view are declared before data and so outlive it;
// TearDown closes data by hand before it reads the script's failures.
class InvoiceAddonsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = std::make_unique<APInvData>(QZDM->KQDATA, view);
        data->Open();
        data->WindowActivated = true;
        fieldOf(data->APINHead, "supplier").SetAsString(QStringLiteral("ACME"));
        fieldOf(data->APINHead, "invoiceno").SetAsString(QStringLiteral("A-21007"));
        data->APINHead.Post();
        // One typed line of 300.00 takes the add-ons' shares.
        TtbTable& lines = data->APINTrans;
        lines.Append();
        fieldOf(lines, "glaccount").SetAsString(QStringLiteral("01-10-55000.00"));
        fieldOf(lines, "valuereceived").SetAsFloat(300);
        lines.Post();
    }
    void TearDown() override
    {
        // Cleared before closing, so that a write failure still armed by a test cannot strike a
        // write made by CloseDown.
        FaultInjection::Clear();
        data->CloseDown();
        data.reset();
        // Read last, so that a dialog shown while the invoice closes is covered as well.
        EXPECT_EQ(script.failures(), QStringList());
    }
    TField& addon(const char* name) { return fieldOf(data->APINAddons, name); }
    double header(const char* name) { return number(data->APINHead, name); }
    // The row stays in insert state so that tests can alter it before it is stored. The code is
    // typed in small letters on purpose; it is read back as "FRT". Without a vendor the add-on is
    // the invoice's own.
    void newAddon(double amount, const QString& vendor = QString())
    {
        data->Addons().NewAddon();
        addon("addchgcode").SetAsString(QStringLiteral("frt"));
        addon("addchgamt").SetAsFloat(amount);
        if (!vendor.isEmpty()) {
            addon("altsupplier").SetAsString(vendor);
            addon("altsupinvoice").SetAsString(QStringLiteral("F-77"));
        }
    }
    std::string refusal(const std::function<void()>& step) { return testsupport::refusalOf(step); }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    APInvView view;
    std::unique_ptr<APInvData> data;
};

TEST_F(InvoiceAddonsTest, RowsAreNumberedFromTheCounterAndTotalledAfterStoreAndDelete)
{
    newAddon(100);
    // The number is there as soon as the row is begun, before anything is stored.
    const qint64 first = addon("lineno").AsLargeInt();
    EXPECT_GT(first, 0);
    data->Addons().NewAddon(); // stores the first
    EXPECT_EQ(addon("lineno").AsLargeInt(), first + 1);
    EXPECT_DOUBLE_EQ(header("proratetotal"), 100.0);
    // The line's 300.00 plus the stored add-on of 100.00. The second row, still being entered,
    // does not count yet.
    EXPECT_DOUBLE_EQ(header("recvalue"), 400.0);
    // A row stored without a number takes one before it is stored.
    addon("lineno").SetAsInteger(0);
    addon("addchgamt").SetAsFloat(40);
    addon("altsupplier").SetAsString(QStringLiteral("310"));
    addon("altsupinvoice").SetAsString(QStringLiteral("N-9"));
    data->APINAddons.Post();
    // The number first + 1, overwritten with 0, is not given out again; the row takes the next
    // one.
    EXPECT_EQ(addon("lineno").AsLargeInt(), first + 2);
    // An add-on of an alternate vendor is totalled apart: 40.00 goes here, while proratetotal
    // stays at 100.00 as checked after the delete.
    EXPECT_DOUBLE_EQ(header("addsupproratetot"), 40.0);

    // Delete asks; Cancel keeps the row, OK deletes it and totals again.
    script.answer(DialogButton::Cancel, QStringLiteral("Are you sure you want to delete this addon ?"));
    // The current row is the one just stored, the alternate vendor's, so the delete removes the
    // 40.00 and leaves the 100.00.
    EXPECT_FALSE(data->Addons().DeleteAddon());
    EXPECT_EQ(data->APINAddons.RecordCount(), 2);
    script.answer(DialogButton::Ok, QStringLiteral("Are you sure you want to delete this addon ?"));
    EXPECT_TRUE(data->Addons().DeleteAddon());
    EXPECT_EQ(data->APINAddons.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(header("addsupproratetot"), 0.0);
    EXPECT_DOUBLE_EQ(header("proratetotal"), 100.0);
    data->APINAddons.First();
    EXPECT_EQ(addon("addchgcode").AsString(), QStringLiteral("FRT"));
}

// Storing an own add-on re-derives the lines' add-on tax; the header's tax
// takes it in the same recalculation.
TEST_F(InvoiceAddonsTest, OneRecalculationGivesTheHeaderTheTaxOfItsLines)
{
    const bool taxWas = TaxInUse();
    SetTaxInUse(true);
    TtbTable& lines = data->APINTrans;
    // Two taxed lines beside the untaxed one from SetUp: the add-on of 10.00 has lines with a tax
    // group to fall on, so some add-on tax arises.
    for (int i = 0; i < 2; ++i) {
        lines.Append();
        fieldOf(lines, "glaccount").SetAsString(QStringLiteral("01-10-55000.00"));
        fieldOf(lines, "valuereceived").SetAsFloat(500);
        fieldOf(lines, "taxgroup").SetAsString(QStringLiteral("ORT"));
        lines.Post();
    }
    newAddon(10);
    data->APINAddons.Post();
    double lineTax = 0, addonTax = 0;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        lineTax += number(lines, "tax");
        addonTax += number(lines, "proratetaxamt");
    }
    SetTaxInUse(taxWas);
    EXPECT_GT(addonTax, 0);
    // A header totalled before the lines took their add-on tax would lack addonTax here. The small
    // tolerance is for summing doubles.
    EXPECT_NEAR(header("tax"), lineTax + addonTax, 1e-9);
}

TEST_F(InvoiceAddonsTest, TheAlternateVendorIsFoundAsTypedOrInKeyFormAndDatesTheInvoiceToday)
{
    newAddon(25);
    // An old date is put in first, so that today's date below can only come from choosing the
    // vendor.
    addon("altsupinvdate").SetAsDate(QDate(2020, 1, 2));
    struct Case {
        QString typed;
        QString stored;
        std::string refusal;
    };
    // The cases run on one row, one after the other, so their order counts: the refused NOSUCH
    // must leave the ACME stored by the case before it. An empty vendor is accepted and clears the
    // field.
    const Case cases[] = {
        { QStringLiteral("310"), FormatVendor(QStringLiteral("310")), "" },
        { QStringLiteral("ACME"), QStringLiteral("ACME"), "" },
        { QStringLiteral("NOSUCH"), QStringLiteral("ACME"), "Supplier NOSUCH not set up." },
        { QString(), QString(), "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal([&] { addon("altsupplier").SetAsString(c.typed); }), c.refusal)
            << c.typed.toStdString();
        EXPECT_EQ(addon("altsupplier").AsString(), c.stored) << c.typed.toStdString();
    }
    EXPECT_EQ(FormatVendor(QStringLiteral("310")), QStringLiteral("       310"));
    EXPECT_EQ(addon("altsupinvdate").AsDate(), QDate::currentDate());
    EXPECT_EQ(addon("altsupacctdate").AsDate(), QDate::currentDate());
    // Drops the row, which would otherwise still be in entry when TearDown closes the invoice.
    data->APINAddons.Cancel();
}

TEST_F(InvoiceAddonsTest, ClosingStoresARowBeingEnteredAndKeepsItWhenTheStoreFails)
{
    // A row of 0 is not stored.
    newAddon(0);
    data->Addons().CloseDown();
    EXPECT_TRUE(data->APINAddons.IsEmpty());

    // The store fails: the refusal travels to the window, the row stays.
    newAddon(25);
    // The first write from here on fails. The failure strikes once: the second CloseDown below
    // stores the row without a Clear in between.
    FaultInjection::FailAtWrite(1);
    EXPECT_THROW(data->Addons().CloseDown(), EDatabaseError);
    // The row is still being inserted with its amount, so closing again is enough to store it.
    EXPECT_EQ(data->APINAddons.State(), TDataSetState::dsInsert);
    EXPECT_DOUBLE_EQ(number(data->APINAddons, "addchgamt"), 25.0);

    data->Addons().CloseDown();
    EXPECT_EQ(data->APINAddons.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(data->APINAddons.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(header("proratetotal"), 25.0);
}

TEST_F(InvoiceAddonsTest, EveryChangeClaimsTheInvoiceFirst)
{
    newAddon(10);
    data->APINAddons.Post();
    // The name under which the invoice is claimed: vendor without padding, a hyphen, then the
    // invoice number. The peer must use the same text, or it would hold something else.
    const QString id = QStringLiteral("ACME-A-21007");
    // Moves off the invoice first, so that the peer can claim it; the ASSERT on CLAIMED depends on
    // this.
    data->StartNewInvoice();
    gfdmtest::Peer peer(company.dataFolder);
    ASSERT_EQ(peer.ask(QStringLiteral("register CLERK")), QStringLiteral("CLERK"));
    ASSERT_EQ(peer.ask(QStringLiteral("claim 4 ") + id), QStringLiteral("CLAIMED"));
    // Opening an invoice held by another workstation still works. Only the changes below are
    // refused: adding, editing and deleting.
    ASSERT_TRUE(data->GoToInvoice(FormatVendor(QStringLiteral("ACME")), QStringLiteral("A-21007")));
    const std::string held
        = "The Current invoice is already being processed on another workstation by CLERK.\n"
          "  You cannot modify it at this time.";
    EXPECT_EQ(refusal([&] { data->APINAddons.Append(); }), held);
    EXPECT_EQ(refusal([&] { data->APINAddons.Edit(); }), held);
    script.answer(DialogButton::Ok, QStringLiteral("Are you sure you want to delete this addon ?"));
    // An OK to the question does not get past the claim: the delete is refused and the row is
    // still there.
    EXPECT_EQ(refusal([&] { data->Addons().DeleteAddon(); }), held);
    EXPECT_EQ(data->APINAddons.RecordCount(), 1);
    ASSERT_EQ(peer.ask(QStringLiteral("unlock 4 ") + id), QStringLiteral("OK"));
}

}
