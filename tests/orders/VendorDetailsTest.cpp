// Vendor details, the FOB list and the guide's walk-through of the custom
// descriptions and setup lists on the sample company: a renamed header
// field, an alternate address taken into a new order, a standard text in a
// line and a job price list that becomes a new order's price list.

#include "orders/forms/UPOEntry.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "data/DocumentLocks.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/forms/ListEditor.h"
#include "orders/forms/UMaintainLists.h"
#include "orders/forms/UPOEntrySupplierDetails.h"
#include "orders/forms/UPOEntrySupplierIns.h"
#include "orders/VendorDetails.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Field.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "shell/UAPVShiptoMaint.h"
#include "shell/UCustDesc.h"
#include "shell/UICJobPricelist.h"
#include "tests/data/DataFixture.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

// Reads the order window's own header record, so it also sees values that are not posted yet.
// Trimming lets the tests compare against plain text.
QString headerText(TPOEntry& window, const char* field)
{
    return window.Data().POHeader.FieldByName(QLatin1String(field)).AsString().trimmed();
}

QString miscText(TPOEntry& window, const char* field)
{
    // An order may have no pohmisc record. That reads as an empty string here, so a missing record
    // and a blank field compare alike.
    TtbTable& misc = window.Data().pohmisc;
    return misc.IsEmpty() ? QString() : misc.FieldByName(QLatin1String(field)).AsString().trimmed();
}

// Chooses the alternate address with code in the vendor details dialog.
std::function<int(QDialog&)> chooseAddress(const QString& code, bool* readOnly = nullptr)
{
    // The code is captured by value because the function is kept in RunDialog and runs after
    // chooseAddress has returned. readOnly is a bare pointer, so its target must still exist when
    // the dialog opens.
    return [code, readOnly](QDialog& dialog) {
        auto* details = qobject_cast<TPOEntrySupplierDetails*>(&dialog);
        // ASSERT_NE cannot be used in a function that returns int, so the check is an EXPECT
        // followed by an explicit return.
        EXPECT_NE(details, nullptr);
        if (details == nullptr)
            return 0;
        // With readOnly given, the function just inspects the dialog and returns 0, the value of
        // QDialog::Rejected. The code is not looked at on this path, so callers may pass an empty
        // one.
        if (readOnly != nullptr) {
            *readOnly = !details->AlternateAddressBox->isEnabled() && details->VendorName->isReadOnly();
            return 0;
        }
        // AlternateAddressChosen takes no argument, so the ShipTo table has to stand on the wanted
        // row before it is called.
        EXPECT_TRUE(details->ShipTo.Locate(QStringLiteral("shiptocode"), code));
        guarded([details] { details->AlternateAddressChosen(); });
        // 1 is the value of QDialog::Accepted, so the order window goes on as if the user had
        // confirmed.
        return 1;
    };
}

class VendorDetailsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        area.resize(1100, 700);
        area.show();
        window = qobject_cast<TPOEntry*>(OpenPOEntry(area));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // window without checking it.
        ASSERT_NE(window, nullptr);
    }

    // Leaves the new order unposted. Tests that need a stored order post the header themselves.
    void newAcmeOrder()
    {
        window->NewClick();
        window->Data().POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
    }

    // The order of these members matters: they are built top down and destroyed bottom up. The
    // installation refers to script and must go before it, and area goes while the company and the
    // scripted dialogs still exist. window is a plain pointer and deletes nothing.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
    TPOEntry* window = nullptr;
};

TEST_F(VendorDetailsTest, AnAlternateAddressGivesTheOrderItsCityAsThirdLineAndItsCode)
{
    newAcmeOrder();
    // RunDialog is set before the click because the click opens the dialog and runs this function
    // at once.
    window->RunDialog = chooseAddress(QStringLiteral("YARD"));
    window->VendorDetailsClick();
    EXPECT_EQ(headerText(*window, "supname"), QStringLiteral("Acme Lumber - Contractor Yard"));
    EXPECT_EQ(headerText(*window, "supadd1"), QStringLiteral("300 Mill Pond Rd"));
    EXPECT_EQ(headerText(*window, "supadd3"), QStringLiteral("Springfield"));
    EXPECT_EQ(miscText(*window, "vendshipto"), QStringLiteral("YARD"));
}

TEST_F(VendorDetailsTest, AStoredOrderClaimedElsewhereKeepsItsAddress)
{
    newAcmeOrder();
    window->Data().POHeader.Post();
    const QString number = headerText(*window, "ponumber");
    // The name is noted before the dialog runs, so the check at the end compares with what the
    // order really held.
    const QString name = headerText(*window, "supname");
    // Another running workstation holds the order.
    window->Data().UnlockOrder();
    const auto maria = datafixture::RunningSession(GFDM->GFDATA, QStringLiteral("MARIA-2"));
    // The lock row ties the order to the other session: userid repeats the session's MARIA-2 and
    // docid is this order's number. The window's own lock was given up first.
    datafixture::AppendRecord(company.dataFolder, QStringLiteral("userlocks"),
        { { QStringLiteral("userid"), QStringLiteral("MARIA-2") },
            { QStringLiteral("doctype"), DocumentType::PurchaseOrder },
            { QStringLiteral("docid"), number } });
    window->RunDialog = chooseAddress(QStringLiteral("YARD"));
    window->VendorDetailsClick();
    // This has to be an ASSERT: first() on an empty list is not allowed, so the test must stop
    // here when no message came.
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages().first().contains(QStringLiteral("being processed on another workstation")));
    EXPECT_EQ(headerText(*window, "supname"), name);
    EXPECT_NE(miscText(*window, "vendshipto"), QStringLiteral("YARD"));
}

TEST_F(VendorDetailsTest, AFailedStoreOfTheShipToCodeKeepsTheStoredAddress)
{
    newAcmeOrder();
    window->Data().POHeader.Post();
    const QString number = headerText(*window, "ponumber");
    const QString name = headerText(*window, "supname");
    const QString code = miscText(*window, "vendshipto");
    // The header is written, the ship-to code's write fails: both roll back.
    FaultInjection::FailAtWrite(2);
    window->RunDialog = chooseAddress(QStringLiteral("YARD"));
    window->VendorDetailsClick();
    // The fault setting is not part of the fixture, so it is cleared before the checks and before
    // another test can write.
    FaultInjection::Clear();
    EXPECT_EQ(script.messages().size(), 1);
    EXPECT_EQ(headerText(*window, "supname"), name);
    EXPECT_EQ(miscText(*window, "vendshipto"), code);
    // A second table reads the stored row. The checks above see just the window's copy, which
    // could be restored even if the database were not.
    TtbTable stored(&QZDM->KQDATA);
    stored.SetTableName(QStringLiteral("poheader"));
    stored.Open();
    ASSERT_TRUE(stored.Locate(QStringLiteral("ponumber"), number));
    EXPECT_EQ(stored.FieldByName(QStringLiteral("supname")).AsString().trimmed(), name);
}

TEST_F(VendorDetailsTest, AVendorOfHostTypeFourOpensVendorDetails)
{
    bool opened = false;
    // Notes which dialog came up and returns 0, so no address is taken.
    window->RunDialog = [&opened](QDialog& dialog) {
        opened = qobject_cast<TPOEntrySupplierDetails*>(&dialog) != nullptr;
        return 0;
    };
    window->NewClick();
    // There is no VendorDetailsClick here: setting the supplier must open the dialog by itself,
    // which is why RunDialog is already in place.
    window->Data().POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("900"));
    EXPECT_TRUE(opened);
}

TEST_F(VendorDetailsTest, ACommittedOrderShowsItsDetailsReadOnly)
{
    newAcmeOrder();
    // The status is set and posted before the click, so the dialog opens on an order that is
    // already committed.
    window->Data().POHeader.FieldByName(QStringLiteral("postatus")).SetAsInteger(2);
    window->Data().POHeader.Post();
    bool readOnly = false;
    window->RunDialog = chooseAddress({}, &readOnly);
    window->VendorDetailsClick();
    EXPECT_TRUE(readOnly);
}

TEST_F(VendorDetailsTest, InsuranceCaptionsFollowTheCustomDescriptions)
{
    // An empty description falls back to the block's built-in caption. A given one gets the word
    // Insurance added, so "Excess" becomes "Excess Insurance".
    EXPECT_EQ(InsuranceBlockCaption(1, QString()), QStringLiteral("General Liability Insurance"));
    EXPECT_EQ(InsuranceBlockCaption(4, QStringLiteral("Excess")), QStringLiteral("Excess Insurance"));
    TPOEntrySupplierIns dialog(QStringLiteral("ACME"),
        { QStringLiteral("A Insurance"), QStringLiteral("B Insurance"), QStringLiteral("C Insurance"),
            QStringLiteral("Umbrella Insurance") });
    // Blocks counts from 0, so index 2 is the third caption passed in.
    EXPECT_EQ(dialog.Blocks[2]->title(), QStringLiteral("C Insurance"));
}

TEST_F(VendorDetailsTest, ABlankNewFOBRowIsNotStored)
{
    // The checks compare with this count, so they do not depend on how many rows the sample
    // company brings along.
    const int before = datafixture::RecordCount(company.dataFolder, QStringLiteral("pofob"));
    TMaintainFOB editor(QZDM->KQDATA);
    editor.Editor->AddClick();
    // Three spaces rather than an empty string: a value of nothing but spaces must count as blank
    // too.
    editor.List.FieldByName(QStringLiteral("fob")).SetAsString(QStringLiteral("   "));
    editor.accept();
    EXPECT_EQ(datafixture::RecordCount(company.dataFolder, QStringLiteral("pofob")), before);
    // The same steps with real text must add one row. Without this half, an editor that stored
    // nothing at all would pass.
    TMaintainFOB again(QZDM->KQDATA);
    again.Editor->AddClick();
    again.List.FieldByName(QStringLiteral("fob")).SetAsString(QStringLiteral("Job site"));
    again.accept();
    EXPECT_EQ(datafixture::RecordCount(company.dataFolder, QStringLiteral("pofob")), before + 1);
}

TEST_F(VendorDetailsTest, AlternateAddressesTakeTheHostAddressUnderAGeneratedCode)
{
    TAPVShiptoMaint addresses(QZDM->KQDATA);
    const QString shown = addresses.CurrentVendor;
    // setText does not trigger the leaving of the field, so VendorExit is called by hand after it.
    // An unknown vendor gives a message and leaves the current vendor as it was.
    addresses.VendorBox->setText(QStringLiteral("NOPE"));
    addresses.VendorExit();
    EXPECT_EQ(script.messages(), QStringList { QStringLiteral("Supplier NOPE not set up.") });
    EXPECT_EQ(addresses.CurrentVendor, shown);
    addresses.VendorBox->setText(QStringLiteral("ACME"));
    addresses.VendorExit();
    // The answer is queued first because AddClick asks the question while it runs.
    script.answer(
        DialogButton::Yes, QStringLiteral("Do you want to add a new supplier alternative address?"));
    addresses.AddClick();
    // The highest code, YARD, ends in no number: the next is 2.
    EXPECT_EQ(addresses.ShipTo.FieldByName(QStringLiteral("shiptocode")).AsString().trimmed(),
        QStringLiteral("ACME002"));
    // The test types no name: after Yes the new row already carries the vendor's own.
    EXPECT_EQ(addresses.ShipTo.FieldByName(QStringLiteral("shiptoname")).AsString().trimmed(),
        QStringLiteral("Acme Lumber & Supply"));
    addresses.SaveClick();
    EXPECT_EQ(script.messages().last(), QStringLiteral("Alternate address added successfully."));
    // Browse state shows that the insert was finished and no edit is left open.
    EXPECT_EQ(addresses.ShipTo.State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(script.failures().isEmpty()) << script.failures().join(QLatin1Char('\n')).toStdString();
}

// A new address typed and then Close: the window asks before dropping it;
// Cancel stays, No drops it, Yes stores it.
TEST_F(VendorDetailsTest, ClosingWithANewAddressAsksBeforeDroppingIt)
{
    const int before = datafixture::RecordCount(company.dataFolder, QStringLiteral("apvshipto"));
    const QString question = QStringLiteral("Do you want to save the new alternate address before closing?");
    // Leaves the window with an unsaved new row. AddClick asks its question in here, so the answer
    // must be set up before this is called.
    const auto typeAddress = [](TAPVShiptoMaint& addresses) {
        addresses.VendorBox->setText(QStringLiteral("ACME"));
        addresses.VendorExit();
        addresses.AddClick();
        addresses.ShipTo.FieldByName(QStringLiteral("shiptoname")).SetAsString(QStringLiteral("Gate 2"));
    };
    // A standing answer, since both windows below ask this question. Note that the question comes
    // first here, while answer takes the button first. Even after No, AddClick leaves a new row,
    // which the test then fills by hand.
    script.answerEvery(QStringLiteral("Do you want to add a new supplier alternative address?"), DialogButton::No);
    {
        // The block ends this window's life before the rows are counted and the second window
        // opens.
        TAPVShiptoMaint addresses(QZDM->KQDATA);
        addresses.show();
        typeAddress(addresses);
        script.answer(DialogButton::Cancel, question);
        // close returns false when the window refuses to close, so Cancel must keep both the
        // window and the typed row.
        EXPECT_FALSE(addresses.close());
        EXPECT_EQ(addresses.ShipTo.State(), TDataSetState::dsInsert) << "the address is still there";
        script.answer(DialogButton::No, question);
        EXPECT_TRUE(addresses.close());
    }
    EXPECT_EQ(datafixture::RecordCount(company.dataFolder, QStringLiteral("apvshipto")), before);
    {
        TAPVShiptoMaint addresses(QZDM->KQDATA);
        addresses.show();
        typeAddress(addresses);
        script.answer(DialogButton::Yes, question);
        EXPECT_TRUE(addresses.close());
    }
    // Three closes, one row: Cancel and No left the count unchanged, and Yes adds one.
    EXPECT_EQ(datafixture::RecordCount(company.dataFolder, QStringLiteral("apvshipto")), before + 1);
    EXPECT_TRUE(script.failures().isEmpty()) << script.failures().join(QLatin1Char('\n')).toStdString();
}

// The walk-through of docs/guide/setup-file-tools.md.
TEST_F(VendorDetailsTest, SampleWalkThrough)
{
    // "PO User Field 1" renamed "Phase" labels the header field in the next window.
    {
        // The new company's captions are blank until Load Defaults.
        TCustDesc* descriptions = CreateCustomDescriptions(QZDM->KQDATA, *GFDM);
        script.answer(DialogButton::Yes,
            QStringLiteral("Are you sure you want to reset your custom descriptions to the defaults?"));
        descriptions->LoadDefaultsClick();
        QLineEdit* userField = descriptions->Edit(QStringLiteral("pouser1"));
        EXPECT_EQ(userField->text(), QStringLiteral("PO User 1"));
        // Selecting the text first makes the typed keys replace "PO User 1" instead of being added
        // to it.
        userField->selectAll();
        QTest::keyClicks(userField, QStringLiteral("Phase"));
        descriptions->resize(560, 600);
        descriptions->show();
        CaptureForReview(*descriptions, QStringLiteral("custom-descriptions"));
        // No save button is pressed, so the new caption must be stored by the time the window has
        // closed. The next check reads it from the table.
        EXPECT_TRUE(descriptions->close());
    }
    EXPECT_EQ(
        datafixture::FirstValue(company.dataFolder, QStringLiteral("sysdesc"), QStringLiteral("pouser1"))
            .toString()
            .trimmed(),
        QStringLiteral("Phase"));
    ASSERT_TRUE(CloseMdiChild(*window));
    // The closed window goes once the events are delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The old window is gone, so the fixture's pointer must be renewed before newAcmeOrder or any
    // other helper uses it.
    window = qobject_cast<TPOEntry*>(OpenPOEntry(area));
    ASSERT_NE(window, nullptr);
    auto* userField = window->findChild<TDBEdit*>(QStringLiteral("pouser1"));
    ASSERT_NE(userField, nullptr);
    const auto form = userField->parentWidget()->findChildren<QFormLayout*>();
    QString caption;
    // The field's parent may hold several form layouts. labelForField gives null for a layout
    // without the field, and the cast then skips it.
    for (const QFormLayout* layout : form)
        if (auto* label = qobject_cast<QLabel*>(layout->labelForField(userField)))
            caption = label->text();
    EXPECT_EQ(caption, QStringLiteral("Phase"));

    // A job price list for 24-1002 and ACME, kept in its window.
    {
        TICJobPricelist prices(QZDM->KQDATA);
        prices.Editor->AddClick();
        prices.Table.FieldByName(QStringLiteral("job")).SetAsString(QStringLiteral("24-1002"));
        prices.Table.FieldByName(QStringLiteral("vendor")).SetAsString(QStringLiteral("ACME"));
        prices.Table.FieldByName(QStringLiteral("pricelist")).SetAsString(QStringLiteral("CONTR"));
        prices.Table.Post();
        // VendorName was not set by the test; it has to follow from the vendor code ACME.
        EXPECT_EQ(prices.Table.FieldByName(QStringLiteral("VendorName")).AsString(),
            QStringLiteral("Acme Lumber & Supply"));
        EXPECT_TRUE(prices.close());
    }

    // A new order for ACME on 24-1002: the downtown address chosen in Vendor
    // Details, the job's price list.
    newAcmeOrder();
    window->Data().POHeader.FieldByName(QStringLiteral("job")).SetAsString(QStringLiteral("24-1002"));
    window->RunDialog = [](QDialog& dialog) {
        // The address is chosen before the dialog is shown, so the picture has the choice in it.
        // The result is handed on, so the order still takes the address.
        const int result = chooseAddress(QStringLiteral("DOWNTOWN"))(dialog);
        dialog.show();
        CaptureForReview(dialog, QStringLiteral("vendor-details"));
        return result;
    };
    window->VendorDetailsClick();
    EXPECT_EQ(headerText(*window, "supname"), QStringLiteral("Acme Lumber - Downtown Store"));
    EXPECT_EQ(headerText(*window, "supadd1"), QStringLiteral("12 Main St"));
    // The city goes into the third address line, while state and zip have fields of their own.
    EXPECT_EQ(headerText(*window, "supadd3"), QStringLiteral("Eugene"));
    EXPECT_EQ(headerText(*window, "supaddstate"), QStringLiteral("OR"));
    EXPECT_EQ(headerText(*window, "supaddzip"), QStringLiteral("97401"));
    // Nothing in this test sets the order's price list. CONTR must come from the list kept above
    // for job 24-1002 and vendor ACME.
    EXPECT_EQ(miscText(*window, "pricelist"), QStringLiteral("CONTR"));
    window->Data().POHeader.Post();

    // A standard text picked in a line fills its description.
    TDataSet& lines = window->Data().PODetail;
    lines.Append();
    lines.FieldByName(QStringLiteral("standardtextcode")).SetAsString(QStringLiteral("DELIVER"));
    // Setting the code alone must fill the description, without a post. Just the beginning is
    // compared, so the standard text may go on after it.
    EXPECT_TRUE(lines.FieldByName(QStringLiteral("description"))
                    .AsString()
                    .startsWith(QStringLiteral("Deliver to site")));
    // Drops the unfinished line, so it is not stored with the order.
    lines.Cancel();
}

}
