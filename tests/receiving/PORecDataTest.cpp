/*
 * Drives PORecData, the data side of the receipt entry, against a sample company and without its
 * form. The fixture opens a PORecData on the shared database before each test and closes it
 * afterwards. Tests change fields through fieldOf and let the field and table events do the work:
 * look up the vendor, work out dates, claim the receipt and hand out numbers. Rows that belong to
 * other parts of the program are appended straight to their tables, and RecDetail is refreshed
 * where it must see them. Dialogs are answered by a script, whose failures are checked at the end
 * of each test.
 */
#include "receiving/PORecData.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "platform/db/FieldAccess.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Registry.h"

#include "data/FolderSettings.h"
#include "data/LockHandler.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "platform/core/Errors.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/ReceiptLocks.h"
#include "receiving/SubcontractInsurance.h"
#include "data/ControlSettings.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/data/GfdmPeer.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

using fieldaccess::fieldOf;

// Stands in for the form and keeps the last receipt number it was told to show.
class RecordingView final : public PORecView {
public:
    void ShowReceiptNumber(const QString& number) override { receiptBox = number; }
    QString receiptBox;
};

class PORecDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The company and the scripted dialogs are members and so are ready before this runs.
        data = std::make_unique<PORecData>(QZDM->KQDATA, view);
        data->Open();
    }
    void TearDown() override
    {
        // The tables are closed while the object still exists. The script is checked last, so
        // questions raised by closing count as well.
        data->CloseDown();
        data.reset();
        EXPECT_EQ(script.failures(), QStringList());
    }
    // A stored receipt of ACME, shown.
    QString storeAcmeReceipt()
    {
        // This relies on a new receipt being in insert state, as it is right after Open. The
        // number exists once Post has run.
        fieldOf(data->RecHeader, "supplier").SetAsString(QStringLiteral("ACME"));
        data->RecHeader.Post();
        return data->ReceiptNumber();
    }
    void append(const char* table, const QVariantMap& values) { receipttests::appendRow(table, values); }
    std::string refusal(const std::function<void()>& step) { return testsupport::refusalOf(step); }

    // Members are destroyed in reverse order. The view must outlive the data that refers to it,
    // and the script must outlive its installation.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    RecordingView view;
    std::unique_ptr<PORecData> data;
};

TEST_F(PORecDataTest, ANewReceiptIsNumberedWhenFirstStoredAndTakesTheVendorsNameAndTerms)
{
    EXPECT_EQ(data->RecHeader.State(), TDataSetState::dsInsert);
    EXPECT_TRUE(data->NewReceiptPending);
    EXPECT_EQ(data->OverrideLimits[0], 100.0);
    // The date is entered while there is no vendor yet. The due dates come once the vendor brings
    // its terms: 1 March plus 30 days is 31 March, and plus 10 days is 11 March.
    fieldOf(data->RecHeader, "invoicedate").SetValue(QDate(2024, 3, 1));
    fieldOf(data->RecHeader, "supplier").SetAsString(QStringLiteral("acme"));
    // The code is stored in the form FormatVendor gives it, so comparisons must use that form and
    // not the text that was typed.
    EXPECT_EQ(fieldOf(data->RecHeader, "supplier").AsString(), FormatVendor(QStringLiteral("acme")));
    EXPECT_EQ(fieldOf(data->RecHeader, "vendorname").AsString(), QStringLiteral("Acme Lumber & Supply"));
    // No order on the receipt: the vendor's 30 days, discount at 10 days.
    EXPECT_EQ(fieldOf(data->RecHeader, "paydate").AsDateTime().date(), QDate(2024, 3, 31));
    EXPECT_EQ(fieldOf(data->RecHeader, "discdate").AsDateTime().date(), QDate(2024, 3, 11));
    EXPECT_EQ(fieldOf(data->RecHeader, "acctdate").AsDateTime().date(), QDate(2024, 3, 1));
    fieldOf(data->RecHeader, "deliveryby").SetAsString(QStringLiteral("Dock crew"));
    data->RecHeader.Post();
    // Post is what gives the receipt its number, and the view is told the same number.
    EXPECT_EQ(data->ReceiptNumber(), QStringLiteral("000001"));
    EXPECT_EQ(view.receiptBox, QStringLiteral("000001"));
    EXPECT_FALSE(data->NewReceiptPending);
    EXPECT_EQ(ReceiptStatusText(false, false), QStringLiteral("Pending"));

    // The next receipt starts with the dates last entered.
    data->StartNewReceipt();
    EXPECT_EQ(fieldOf(data->RecHeader, "invoicedate").AsDateTime().date(), QDate(2024, 3, 1));
    EXPECT_EQ(fieldOf(data->RecHeader, "acctdate").AsDateTime().date(), QDate(2024, 3, 1));
    // Leaving a new receipt without a vendor drops it.
    data->GoFirst();
    EXPECT_EQ(data->ReceiptNumber(), QStringLiteral("000001"));
    // The docket text shows that the stored receipt is displayed again and not the one that was
    // dropped. Trimming takes off padding of the stored field.
    EXPECT_EQ(fieldOf(data->RecHeader, "deliveryby").AsString().trimmed(), QStringLiteral("Dock crew"));
}

TEST_F(PORecDataTest, VendorAndHeaderRefusals)
{
    // The permission is a global, so its value is kept and put back for the tests that follow.
    const bool mayAdd = MayAddVendors;
    MayAddVendors = false;
    EXPECT_EQ(refusal([&] { fieldOf(data->RecHeader, "supplier").SetAsString(QStringLiteral("NOSUCH")); }),
        "Vendor NOSUCH not set up.");
    // A user who may add vendors is taken to the host's vendor entry instead.
    MayAddVendors = true;
    QString added;
    data->AddVendor = [&added](const QString& vendor) {
        added = vendor;
        // EAbort stands for a user who leaves the vendor entry, and it must pass out through the
        // assignment of the field.
        throw EAbort();
    };
    EXPECT_THROW(fieldOf(data->RecHeader, "supplier").SetAsString(QStringLiteral("NEWV")), EAbort);
    EXPECT_EQ(added, QStringLiteral("NEWV"));
    MayAddVendors = mayAdd;
    // A refused Post keeps the new receipt in insert state, so storeAcmeReceipt can go on and fill
    // in the same record.
    EXPECT_EQ(refusal([&] { data->RecHeader.Post(); }), "Vendor cannot be blank!");
    const QString number = storeAcmeReceipt();
    // An order on the receipt is what locks the vendor. The row is appended behind the open
    // dataset, which sees it after Refresh.
    append("recdetail", { { "recnumber", number }, { "ponumber", "P1" }, { "potype", 1 } });
    data->RecDetail.Refresh();
    data->RecHeader.Edit();
    EXPECT_EQ(refusal([&] { fieldOf(data->RecHeader, "supplier").SetAsString(QStringLiteral("200")); }),
        "You can not change the vendor whilst orders exist on the receipt.");
    // Ends the edit that the refusal left open, before the tables are closed.
    data->RecHeader.Cancel();
}

TEST_F(PORecDataTest, AnInvoiceNumberThatExistsIsRefused)
{
    storeAcmeReceipt();
    // The number is stored in lower case and entered in upper case below, so the comparison has to
    // ignore case.
    append("apinhead", { { "supplier", FormatVendor(QStringLiteral("ACME")) }, { "invoiceno", "inv-7" } });
    data->RecHeader.Edit();
    fieldOf(data->RecHeader, "type").SetAsInteger(3);
    EXPECT_EQ(refusal([&] { fieldOf(data->RecHeader, "reference").SetAsString(QStringLiteral("INV-7")); }),
        "Invoice Number already exists!");
    // A-20931 is not among the rows added here. It is found in Accounts Payable, which is a
    // separate check with a message of its own.
    EXPECT_EQ(refusal([&] { fieldOf(data->RecHeader, "reference").SetAsString(QStringLiteral("A-20931")); }),
        "Invoice Number already exists in Accounts Payable!");
    // A refused number must not stay in the field.
    EXPECT_TRUE(fieldOf(data->RecHeader, "reference").AsString().trimmed().isEmpty());
    fieldOf(data->RecHeader, "reference").SetAsString(QStringLiteral("A-1"));
    // Turning a delivery docket with a used number into an invoice is refused too.
    fieldOf(data->RecHeader, "type").SetAsInteger(1);
    fieldOf(data->RecHeader, "reference").SetAsString(QStringLiteral("inv-7"));
    // The check hangs on both fields: type 1 accepts the used number, and the change to type 3
    // then has to look at the number already entered.
    EXPECT_EQ(
        refusal([&] { fieldOf(data->RecHeader, "type").SetAsInteger(3); }), "Invoice Number already exists!");
    data->RecHeader.Cancel();
}

TEST_F(PORecDataTest, TheTermsOfTheOrderOnTheReceiptComeFirst)
{
    const QString number = storeAcmeReceipt();
    // The order has terms of its own, which differ from the 30 days of the vendor.
    company.appendOrder({ { QStringLiteral("ponumber"), QStringLiteral("T1") },
        { QStringLiteral("supplier"), FormatVendor(QStringLiteral("ACME")) },
        { QStringLiteral("paymentterms"), QStringLiteral("EOM") } });
    append("recdetail", { { "recnumber", number }, { "ponumber", "T1" }, { "potype", 1 } });
    data->RecDetail.Refresh();
    data->RecHeader.Edit();
    fieldOf(data->RecHeader, "invoicedate").SetValue(QDate(2023, 11, 15));
    // The vendor's 30 days would give 15 December. The order's terms give the end of the month
    // after the invoice instead.
    EXPECT_EQ(fieldOf(data->RecHeader, "paydate").AsDateTime().date(), QDate(2023, 12, 31));
    data->RecHeader.Post();
}

TEST_F(PORecDataTest, AnotherWorkstationsClaimRefusesChangesUntilItMovesOff)
{
    const QString number = storeAcmeReceipt();
    data->GoFirst();
    // The peer plays a second workstation in the same data folder, so the claims are tested
    // between two real sessions.
    gfdmtest::Peer peer(company.dataFolder);
    ASSERT_EQ(peer.ask(QStringLiteral("register CLERK")), QStringLiteral("CLERK"));
    // Browsing claims nothing; the first change claims the receipt.
    ASSERT_EQ(peer.ask(QStringLiteral("claim 3 ") + number), QStringLiteral("CLAIMED"));
    ASSERT_EQ(peer.ask(QStringLiteral("unlock 3 ") + number), QStringLiteral("OK"));
    // Cancel takes back the edit but not the claim, so the peer still finds the receipt held.
    data->RecHeader.Edit();
    data->RecHeader.Cancel();
    EXPECT_EQ(peer.ask(QStringLiteral("claim 3 ") + number), QStringLiteral("HELD ") + SessionUserName);
    // Moving off releases this workstation's claim.
    data->StartNewReceipt();
    ASSERT_EQ(peer.ask(QStringLiteral("claim 3 ") + number), QStringLiteral("CLAIMED"));
    // Showing a receipt that another workstation has claimed is allowed, and the refusal comes
    // with the attempt to edit.
    data->GoFirst();
    EXPECT_EQ(refusal([&] { data->RecHeader.Edit(); }), ReceiptInUseMessage().toStdString());
    ASSERT_EQ(peer.ask(QStringLiteral("unlock 3 ") + number), QStringLiteral("OK"));
    // The same dataset can edit as soon as the peer lets go, without being opened again.
    data->RecHeader.Edit();
    fieldOf(data->RecHeader, "deliveryby").SetAsString(QStringLiteral("Courier"));
    data->RecHeader.Post();
}

TEST_F(PORecDataTest, TotalsSpreadAddonsAndTaxEachLinesShareAtItsAddonsGroup)
{
    const QString number = storeAcmeReceipt();
    int line = 0;
    // The elements of a braced list are evaluated from left to right, so polineno takes the number
    // that receiptlineno has just raised.
    for (const double value : { 100.0, 100.0, 100.0, -40.0 })
        append("rectrans",
            { { "receiptlineno", ++line }, { "recnumber", number }, { "ponumber", "P1" },
                { "polineno", line }, { "valuereceived", value }, { "taxamount", 1.0 },
                { "retentionamt", 0.5 } });
    // Own-vendor prorated add-ons in two groups (7.5 % and 0 %), one billed by another vendor.
    append("recaddchg",
        { { "lineno", 1 }, { "receiptno", number }, { "addchgamt", 6.0 }, { "addchgprorate", 1 },
            { "taxgroup", "ORT" } });
    append("recaddchg",
        { { "lineno", 2 }, { "receiptno", number }, { "addchgamt", 4.0 }, { "addchgprorate", 1 },
            { "taxgroup", "EXEMPT" } });
    // The other vendor in altsupcode puts these 30 into a total of their own, apart from the 6 + 4
    // = 10 spread as the receipt's own add-ons.
    append("recaddchg",
        { { "lineno", 3 }, { "receiptno", number }, { "addchgamt", 30.0 }, { "addchgprorate", 0 },
            { "altsupcode", "200" } });
    // Tax use is a global setting, switched on for the calculation and put back right after it.
    const bool taxInUse = TaxInUse();
    SetTaxInUse(true);
    data->RecalcReceiptTotals();
    SetTaxInUse(taxInUse);
    std::vector<double> shares, taxes, others;
    for (data->RecTrans.First(); !data->RecTrans.Eof(); data->RecTrans.Next()) {
        shares.push_back(fieldOf(data->RecTrans, "prorateamount").AsFloat());
        taxes.push_back(fieldOf(data->RecTrans, "proratetaxamt").AsFloat());
        others.push_back(fieldOf(data->RecTrans, "altsupprorate").AsFloat());
    }
    // The 10 is spread over the three positive lines: 3.33 twice, and 3.34 on the last so that the
    // cents add up. The line of -40 gets nothing. Shares are compared exactly, so they have to be
    // rounded to the cent.
    EXPECT_EQ(shares, (std::vector<double> { 3.33, 3.33, 3.34, 0 }));
    EXPECT_EQ(others, (std::vector<double> { 10, 10, 10, 0 }));
    // 60 % of each share is of the ORT add-on (7.5 %), 40 % of the exempt one:
    // 3.33 -> 0.14985 -> 0.15. Taxing the whole share at the group of the add-on
    // read last would give 0.00, at ORT 0.25.
    EXPECT_NEAR(taxes[0], 0.15, 0.00001);
    EXPECT_NEAR(taxes[2], 0.15, 0.00001);
    EXPECT_EQ(taxes[3], 0);
    const TtbTable& header = data->RecHeader;
    // The lines make 300 - 40 = 260, and the receipt's own add-ons bring that to 270. The 30
    // billed by the other vendor stay out.
    EXPECT_NEAR(fieldOf(header, "recvalue").AsFloat(), 270.0, 0.00001);
    EXPECT_NEAR(fieldOf(header, "proratetotal").AsFloat(), 10.0, 0.00001);
    EXPECT_NEAR(fieldOf(header, "altsupproratetot").AsFloat(), 30.0, 0.00001);
    EXPECT_NEAR(fieldOf(header, "retentionamt").AsFloat(), 2.0, 0.00001);
    // Four lines with 1.00 of tax make 4.00, and the tax on three shares adds 3 x 0.15 = 0.45.
    EXPECT_NEAR(fieldOf(header, "taxamount").AsFloat(), 4.45, 0.00001);
}

}

namespace {

TEST_F(PORecDataTest, SubcontractInsuranceIsOfferedFromTheVendorAndCheckedAtTheCompanysLevels)
{
    company.appendOrder({ { QStringLiteral("ponumber"), QStringLiteral("S1") },
        { QStringLiteral("supplier"), FormatVendor(QStringLiteral("PACELEC")) },
        { QStringLiteral("potype"), "4" }, { QStringLiteral("podate"), QDate(2024, 6, 1) } });
    // The first cover ran out before the order date of 1 June 2024, which is what the warnings
    // below are about. The second runs past it.
    append("poheadsd",
        { { "ponumber", "S1" }, { "sglco", "Old Insurer" }, { "sglpcy", "P-1" },
            { "sglexpd", QDate(2023, 12, 31) }, { "swcco", "Fund" }, { "swcpcy", "W-1" },
            { "swcexpd", QDate(2025, 1, 1) } });
    const QString warning = InsuranceType1
        + QStringLiteral(
            " insurance details for this subcontractor are either not complete or not up to date.");

    // No check: nothing is asked, nothing refused (and an order without a record is never checked).
    company.setOrderControl({ { QStringLiteral("subins1"), 1 }, { QStringLiteral("subins3"), 1 } });
    EXPECT_NO_THROW(CheckSubcontractInsurance(QZDM->KQDATA, QStringLiteral("S1"), false));
    EXPECT_NO_THROW(CheckSubcontractInsurance(QZDM->KQDATA, QStringLiteral("NONE"), true));

    // The vendor's cover runs later: taken on Yes, but it lapsed before the order date.
    company.setOrderControl({ { QStringLiteral("subins1"), 2 } });
    script.answerEvery(QStringLiteral("have changed"), DialogButton::Yes);
    // At level 2 the user decides: Cancel ends in EAbort, while Ok further down lets the call
    // return.
    script.answer(DialogButton::Cancel, QStringLiteral("The ") + warning);
    EXPECT_THROW(CheckSubcontractInsurance(QZDM->KQDATA, QStringLiteral("S1"), true), EAbort);
    {
        // A table opened afresh reads what was stored. The details taken over from the vendor
        // remain although the check was then cancelled.
        TtbTable insurance(&QZDM->KQDATA);
        insurance.SetTableName(QStringLiteral("poheadsd"));
        insurance.Open();
        ASSERT_TRUE(insurance.FindKey({ QStringLiteral("S1") }));
        EXPECT_EQ(fieldOf(insurance, "sglexpd").AsDateTime().date(), QDate(2024, 1, 31));
        EXPECT_EQ(
            fieldOf(insurance, "sglco").AsString().trimmed(), QStringLiteral("Columbia Mutual Insurance"));
    }
    script.answer(DialogButton::Ok, QStringLiteral("The ") + warning);
    // With false as the last argument the vendor's details are not offered, so the warning is the
    // one question to expect.
    EXPECT_NO_THROW(CheckSubcontractInsurance(QZDM->KQDATA, QStringLiteral("S1"), false));

    for (const int level : { 3, 4 }) {
        company.setOrderControl({ { QStringLiteral("subins1"), level } });
        script.answer(DialogButton::Ok, QStringLiteral("The ") + warning);
        // At levels 3 and 4 the same answer of Ok no longer helps and the call still aborts.
        EXPECT_THROW(CheckSubcontractInsurance(QZDM->KQDATA, QStringLiteral("S1"), false), EAbort);
    }
}

}

namespace {

TEST_F(PORecDataTest, TheVendorPickersChoiceBecomesTheReceiptsVendor)
{
    storeAcmeReceipt();
    // An empty optional means that the picker was left without a choice. The receipt must then
    // stay in browse state, with no edit begun.
    data->PickVendor = [] { return std::optional<QString>(); };
    data->VendorLstBtnClick();
    EXPECT_EQ(data->RecHeader.State(), TDataSetState::dsBrowse);
    data->PickVendor = [] { return std::optional<QString>(QStringLiteral("200")); };
    // The click puts the receipt into edit by itself, which is why Post can follow without a call
    // to Edit.
    data->VendorLstBtnClick();
    EXPECT_EQ(fieldOf(data->RecHeader, "supplier").AsString(), FormatVendor(QStringLiteral("200")));
    EXPECT_EQ(
        fieldOf(data->RecHeader, "vendorname").AsString(), QStringLiteral("Cascade Ready-Mix Concrete"));
    data->RecHeader.Post();
}

}

namespace {

TEST_F(PORecDataTest, NewReceiptAndInvoiceLinesTakeTheNextLineNumbers)
{
    const QString number = storeAcmeReceipt();
    // The counters are set in the control record, which is closed again before lines are appended.
    QZDM->APCtl.Open();
    QZDM->APCtl.First();
    QZDM->APCtl.Edit();
    fieldOf(QZDM->APCtl, "nextreclineno").SetAsInteger(0);
    fieldOf(QZDM->APCtl, "nextinvlineno").SetAsInteger(40);
    QZDM->APCtl.Post();
    QZDM->APCtl.Close();

    TtbTable& lines = data->RecTrans;
    lines.Append();
    // A counter of 0 is not handed out as it stands: the first line gets 1.
    EXPECT_EQ(fieldOf(lines, "receiptlineno").AsInteger(), 1);
    fieldOf(lines, "recnumber").SetAsString(number);
    lines.Post();
    // A line stored without a number takes the next.
    lines.Append();
    fieldOf(lines, "recnumber").SetAsString(number);
    fieldOf(lines, "polineno").SetAsInteger(2);
    // Append has already given this line number 2. Clearing it makes Post draw another, so the
    // line is stored as 3 and 2 is left unused.
    fieldOf(lines, "receiptlineno").SetAsInteger(0);
    lines.Post();
    EXPECT_EQ(fieldOf(lines, "receiptlineno").AsInteger(), 3);

    TtbTable& invoiceLines = data->APINTran;
    invoiceLines.Append();
    // A counter above zero is handed out as it stands.
    EXPECT_EQ(fieldOf(invoiceLines, "invoicelineno").AsInteger(), 40);
    // A negative number counts as missing, just as 0 does for receipt lines, and Post then takes
    // 41 because Append has used 40.
    fieldOf(invoiceLines, "invoicelineno").SetAsInteger(-1);
    fieldOf(invoiceLines, "invoiceno").SetAsString(QStringLiteral("I-1"));
    invoiceLines.Post();
    EXPECT_EQ(fieldOf(invoiceLines, "invoicelineno").AsInteger(), 41);
}

}

namespace {

TEST_F(PORecDataTest, TheUsersBackorderAndExpressSettings)
{
    // Both settings fall back to off when the user has stored nothing.
    EXPECT_EQ(PORecData::BackorderSetting(), 0);
    EXPECT_FALSE(PORecData::ExpressSetting());
    TRegistry registry;
    // The key contains the base name of the running program, so the test must build it from its
    // own executable to write where PORecData reads.
    registry.OpenKey(QStringLiteral("\\Software\\Quorvel\\")
            + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
            + QStringLiteral("\\PORec"),
        true);
    registry.WriteInteger(QStringLiteral("Backorder"), 2);
    registry.WriteInteger(QStringLiteral("Express"), 1);
    EXPECT_EQ(PORecData::BackorderSetting(), 2);
    EXPECT_TRUE(PORecData::ExpressSetting());
    // A text in the place of the number must give the default and not an error.
    registry.WriteString(QStringLiteral("Backorder"), QStringLiteral("always"));
    EXPECT_EQ(PORecData::BackorderSetting(), 0);
}

}

namespace {

TEST_F(PORecDataTest, TheCompanysDefaultOrderLineColumnsAreTheFieldsOfItsSection)
{
    EXPECT_EQ(data->DefaultOrderLineColumns().value(0), QStringLiteral("poline"));
    {
        TIniFile ini(company.dataFolder + QStringLiteral("/PO.ini"));
        // The section is emptied first, so that the columns are exactly those written here. The
        // file object ends with the block, before the columns are read.
        ini.EraseSection(QStringLiteral("POrecDetail"));
        ini.WriteString(
            QStringLiteral("POrecDetail"), QStringLiteral("qtythistran"), QStringLiteral("qtythistran"));
        // A name that is no field of the order lines is left out of the result, and the others
        // keep the order they have in the section.
        ini.WriteString(
            QStringLiteral("POrecDetail"), QStringLiteral("nosuchfield"), QStringLiteral("nosuchfield"));
        ini.WriteString(QStringLiteral("POrecDetail"), QStringLiteral("job"), QStringLiteral("job"));
    }
    EXPECT_EQ(data->DefaultOrderLineColumns(),
        (QStringList { QStringLiteral("qtythistran"), QStringLiteral("job") }));
}

}

namespace {

TEST_F(PORecDataTest, DocumentsShowTheirTypeAndTotal)
{
    const QString number = storeAcmeReceipt();
    // The total of an order comes from its header, while that of a return comes from raheader, so
    // both kinds of row are needed.
    company.appendOrder({ { QStringLiteral("ponumber"), QStringLiteral("B1") },
        { QStringLiteral("supplier"), FormatVendor(QStringLiteral("ACME")) },
        { QStringLiteral("poorigamount"), 1316.0 } });
    append("raheader", { { "ranumber", "RA1" }, { "amount", 55.5 } });
    append("recdetail", { { "recnumber", number }, { "ponumber", "B1" }, { "potype", 2 } });
    append("recdetail", { { "recnumber", number }, { "ponumber", "RA1" }, { "potype", 5 } });
    data->RecDetail.Refresh();
    QStringList shown;
    // TypeText and Total depend on the current row and are therefore read while stepping through
    // the rows.
    for (data->RecDetail.First(); !data->RecDetail.Eof(); data->RecDetail.Next())
        shown << fieldOf(data->RecDetail, "TypeText").AsString() + QLatin1Char(' ')
                + QString::number(fieldOf(data->RecDetail, "Total").AsFloat(), 'f', 2);
    EXPECT_EQ(
        shown, (QStringList { QStringLiteral("Blanket Order 1316.00"), QStringLiteral("Return 55.50") }));
    // The two type functions differ on purpose in one code: a receipt document of type 5 is a
    // return, while the order picker reads "5" as a purchase order.
    EXPECT_EQ(ReceiptDocumentTypeText(0), QStringLiteral("Purchase Order"));
    EXPECT_EQ(ReceiptDocumentTypeText(3), QStringLiteral("Unit Rate Order"));
    EXPECT_EQ(ReceiptDocumentTypeText(4), QStringLiteral("Subcontract Order"));
    // The order picker's type text of a stored code: a code that is no order type reads as a purchase order.
    for (const auto& [potype, text] : std::initializer_list<std::pair<const char*, const char*>> {
             { "", "Purchase Order" }, { "2", "Blanket Order" }, { " 3 ", "Unit Rate Order" },
             { "4", "Subcontract Order" }, { "5", "Purchase Order" }, { "x", "Purchase Order" } })
        EXPECT_EQ(OrderTypeText(QLatin1String(potype)), QLatin1String(text)) << potype;
}

}

namespace {

TEST_F(PORecDataTest, OrderLinesTakeTheCompanysCaptionsAndMasksAndHideValuesForTheUser)
{
    {
        const TableScope captions(QZDM->sysdesc);
        // The captions are held in one row, which is added if the table is empty and changed
        // otherwise.
        QZDM->sysdesc.First();
        if (QZDM->sysdesc.IsEmpty())
            QZDM->sysdesc.Append();
        else
            QZDM->sysdesc.Edit();
        fieldOf(QZDM->sysdesc, "itemcoden").SetAsString(QStringLiteral("Part No"));
        fieldOf(QZDM->sysdesc, "podetusr1").SetAsString(QStringLiteral("Phase"));
        QZDM->sysdesc.Post();
    }
    company.setUser({ { QStringLiteral("hidevalues"), true } });
    // SetUp opened its PORecData before the captions and the user's flag were written, so a second
    // one is opened to take them up. The first is closed properly before it is replaced.
    data->CloseDown();
    data = std::make_unique<PORecData>(QZDM->KQDATA, view);
    data->Open();

    const TDataSet& lines = data->PODetail;
    EXPECT_EQ(fieldOf(lines, "job").DisplayLabel(), JobTerm);
    EXPECT_EQ(fieldOf(lines, "itemcode").DisplayLabel(), QStringLiteral("Part No"));
    // The caption set as podetusr1 turns up on the field s1, so the two names have to be kept in
    // step.
    EXPECT_EQ(fieldOf(lines, "s1").DisplayLabel(), QStringLiteral("Phase"));
    EXPECT_EQ(fieldOf(lines, "retentioncode").DisplayLabel(), QStringLiteral("Retainage Code"));
    EXPECT_EQ(fieldOf(lines, "ValueRemaining").DisplayLabel(), QStringLiteral("Value Remaining"));
    EXPECT_EQ(fieldOf(lines, "job").EditMask(), CodeMasks.JobEditMask);
    EXPECT_EQ(fieldOf(lines, "costcode").EditMask(), CodeMasks.CostCodeEditMask);
    EXPECT_EQ(fieldOf(lines, "category").DisplayWidth(), 4);

    EXPECT_TRUE(data->HideReceiptValues);
    for (const QString& name : OrderLineValueFields()) {
        SCOPED_TRACE(name.toStdString());
        const TField* hidden = lines.FindField(name);
        // The pointer is used on the next lines, so a missing field must end the test here.
        ASSERT_NE(hidden, nullptr);
        EXPECT_FALSE(hidden->Visible());
        // A hidden field has a tag of 0, while one that stays in view has a tag above 0, as
        // checked for qtythistran below.
        EXPECT_EQ(hidden->Tag(), 0);
    }
    // Quantities stay: the user still receives.
    EXPECT_TRUE(fieldOf(lines, "qtythistran").Visible());
    EXPECT_GT(fieldOf(lines, "qtythistran").Tag(), 0);
}

}

namespace {

TEST_F(PORecDataTest, TableErrorsAskAboutTheRecordTheyDescribe)
{
    // Points to a table of the open PORecData, with the words its messages use and whether it
    // handles errors on deleting.
    struct Case {
        TtbTable* table;
        const char* description;
        bool deletes;
    };
    const Case cases[] = {
        { &data->RecHeader, "receipt header", true },
        { &data->RecDetail, "receipt detail", true },
        { &data->RecTrans, "receipt transaction", true },
        { &data->RecAddons, "receipt addon", true },
        { &data->POHeader, "order header", false },
        { &data->PODetail, "order detail", false },
        { &data->APINHead, "Invoice Header", true },
        { &data->APINDetail, "Invoice Detail", true },
        { &data->APINTran, "invoice transaction", true },
        { &data->APINAddons, "invoice addon", true },
        { &data->APCtl, "control file", false },
        { &data->ICTrans, "item transaction", true },
        { &data->RAHeader, "RA Header", false },
        { &data->RADetail, "RA detail", false },
    };
    // The handlers are called directly with this error, so no real lock is needed.
    const EDatabaseError locked(QStringLiteral("in use"), BtrieveStatus::RecordInUse);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_TRUE(c.table->Active());
        EXPECT_EQ(bool(c.table->OnDeleteError), c.deletes);
        // The handlers are held by pointer, so an unset one can be skipped, as happens for tables
        // without a delete handler.
        for (const auto* event : { &c.table->OnPostError, &c.table->OnEditError, &c.table->OnDeleteError }) {
            if (!*event)
                continue;
            // The silent retries count as used up, so the handler asks at once. The counter is set
            // again for each handler because it is shared by them.
            LockRetryCount = kMaxSilentLockRetries;
            script.answer(DialogButton::Cancel,
                QStringLiteral("The ") + QLatin1String(c.description)
                    + QStringLiteral(" is currently in use"));
            // Starts with a value other than the expected one, so the check proves that the
            // handler set it.
            TDataAction action = TDataAction::daFail;
            (*event)(*c.table, locked, action);
            EXPECT_EQ(action, TDataAction::daAbort);
        }
    }
    // A question that was not asked would leave its answer waiting in the script.
    EXPECT_EQ(script.pendingSteps(), 0);
}

}
