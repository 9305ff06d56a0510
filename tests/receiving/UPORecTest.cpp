#include "receiving/UPORec.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "data/forms/UAttachments.h"
#include "data/forms/UPONoteSelect.h"
#include "receiving/UDistributeTax.h"
#include "data/host/KQGlobals.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/forms/UVendorLookup.h"
#include "platform/ui/DBGrid.h"
#include <QButtonGroup>
#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>

namespace {

class PORecWindowTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }
    int receiptClaims()
    {
        const TableScope locks(GFDM->UserLocks);
        int count = 0;
        for (GFDM->UserLocks.First(); !GFDM->UserLocks.Eof(); GFDM->UserLocks.Next())
            count += GFDM->UserLocks.FieldByName(QStringLiteral("doctype")).AsInteger() == 3;
        return count;
    }
    void type(QWidget* control, const QString& text)
    {
        control->setFocus();
        QTest::keyClicks(control, text);
        QTest::keyClick(control, Qt::Key_Return);
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
};

TEST_F(PORecWindowTest, F11VendorAndDeliveredByStoreReceipt000001AndClosingReleasesIt)
{
    area.resize(900, 640);
    area.show();
    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Receipting"));
    EXPECT_EQ(window->Status->text(), QStringLiteral("Pending"));
    EXPECT_TRUE(window->Data().NewReceiptPending);

    QTest::keyClick(window->Vendor, Qt::Key_F11);
    type(window->Vendor, QStringLiteral("ACME"));
    EXPECT_EQ(window->VendorName->text(), QStringLiteral("Acme Lumber & Supply"));
    type(window->DeliveredBy, QStringLiteral("Dock crew"));
    // The next new receipt stores this one, numbered; its box is blank again.
    window->NewClick();
    EXPECT_EQ(window->ReceiptNo->text(), QString());
    window->Data().GoLast();
    EXPECT_EQ(window->ReceiptNo->text(), QStringLiteral("000001"));
    EXPECT_EQ(window->DeliveredBy->text().trimmed(), QStringLiteral("Dock crew"));
    EXPECT_EQ(window->VendorName->text(), QStringLiteral("Acme Lumber & Supply"));
    EXPECT_EQ(window->ReceiptTotal->text(), QStringLiteral("0.00"));
    CaptureForReview(*window, QStringLiteral("receipting-first-receipt"));

    // The first change claims the receipt; closing the window releases it.
    window->Data().RecHeader.Edit();
    EXPECT_EQ(receiptClaims(), 1);
    window->Data().RecHeader.Cancel();
    window->FinishClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_EQ(receiptClaims(), 0);
}

}

namespace {

TEST_F(PORecWindowTest, DistributeTaxesSplitsTheCurrentLineAndFinishWritesItsTotals)
{
    const bool taxInUse = TaxInUse;
    const int apTaxUse = APTaxUse;
    TaxInUse = true;
    APTaxUse = 3;
    area.resize(900, 640);
    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    EXPECT_TRUE(window->DistributeTaxesAction->isVisible());
    PORecData& data = window->Data();

    window->DistributeTaxesClick();
    EXPECT_EQ(script.messages(),
        QStringList { QStringLiteral("You must receive against this line before you can adjust the taxes") });

    data.RecHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
    data.RecHeader.Post();
    data.RecTrans.Append();
    const auto set = [&](const char* name, const QVariant& value) {
        data.RecTrans.FieldByName(QLatin1String(name)).SetValue(value);
    };
    set("receiptlineno", 5);
    set("recnumber", data.ReceiptNumber());
    set("description", QStringLiteral("Plywood 3/4 CDX"));
    set("taxgroup", QStringLiteral("ORT"));
    set("valuereceived", 100.0);
    set("taxamount", 7.5);
    data.RecTrans.Post();

    // Closed with the close box: the rows are stored, the line's totals stay.
    window->RunDialog = [](QDialog& dialog) {
        dialog.reject();
        return 0;
    };
    window->DistributeTaxesClick();
    EXPECT_EQ(data.RecTrans.FieldByName(QStringLiteral("taxamountAC")).AsFloat(), 0);

    window->RunDialog = [&](QDialog& dialog) {
        auto& split = static_cast<TdistributeTax&>(dialog);
        EXPECT_EQ(split.LineDescription->text().trimmed(), QStringLiteral("Plywood 3/4 CDX"));
        data.RecTax.First();
        data.RecTax.Edit();
        data.RecTax.FieldByName(QStringLiteral("LiabilityTa")).SetAsFloat(2);
        data.RecTax.Post();
        EXPECT_TRUE(
            split.TaxGrid->ColumnFooter(QStringLiteral("ActualTax")).endsWith(QStringLiteral("5.50")));
        EXPECT_TRUE(
            split.TaxGrid->ColumnFooter(QStringLiteral("LiabilityTa")).endsWith(QStringLiteral("2.00")));
        CaptureForReview(dialog, QStringLiteral("distribute-taxes"));
        split.DistributionControl->button(2)->setChecked(true);
        split.FinishClick();
        return dialog.result();
    };
    window->DistributeTaxesClick();
    data.RecTrans.Refresh();
    EXPECT_EQ(data.RecTrans.FieldByName(QStringLiteral("taxamountAC")).AsFloat(), 5.5);
    EXPECT_EQ(data.RecTrans.FieldByName(QStringLiteral("taxamountLB")).AsFloat(), 2);
    EXPECT_EQ(TaxDistribution::SavedPrompt(), TaxPrompt::NeverShow);
    window->FinishClick();
    TaxInUse = taxInUse;
    APTaxUse = apTaxUse;
}

}

namespace {

TEST_F(PORecWindowTest, TheVendorPickerFillsTheVendor)
{
    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    window->RunDialog = [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Vendor Lookup"));
        LookupVendorCode = FormatVendor(QStringLiteral("200"));
        return int(QDialog::Accepted);
    };
    area.show();
    window->VendorLstBtn->click();
    EXPECT_EQ(window->Vendor->text().trimmed(), QStringLiteral("200"));
    EXPECT_EQ(window->VendorName->text(), QStringLiteral("Cascade Ready-Mix Concrete"));
    window->Data().RecHeader.Cancel();
    window->FinishClick();
}

}

namespace {

TEST_F(PORecWindowTest, NotesAndUncompleteOnTheOrderLines)
{
    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    PORecData& data = window->Data();
    data.RecHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
    data.RecHeader.Post();
    const QString receipt = data.ReceiptNumber();
    const auto append = [](const char* table, const QVariantMap& values) {
        TtbTable file(&QZDM->KQDATA);
        file.SetTableName(QLatin1String(table));
        file.Open();
        file.Append();
        for (auto it = values.begin(); it != values.end(); ++it)
            file.FieldByName(it.key()).SetValue(it.value());
        file.Post();
    };
    append("podetail", { { "ponumber", "N1" }, { "polineno", 7 }, { "poline", 1 } });
    append("podetail", { { "ponumber", "N1" }, { "polineno", 8 }, { "poline", 2 } });
    append("recdetail", { { "recnumber", receipt }, { "ponumber", "N1" } });
    append("rectrans",
        { { "receiptlineno", 9 }, { "recnumber", receipt }, { "ponumber", "N1" }, { "polineno", 7 } });
    data.RecDetail.Refresh();
    data.RecTrans.Refresh();
    data.RecDetail.First();
    ASSERT_TRUE(data.PODetail.Locate(QStringLiteral("polineno"), 7));

    // Each note is entered through the chooser, then the notes dialog.
    QStringList offered;
    const auto enterNote = [&](int choice, const char* field, const QString& text) {
        window->RunDialog = [&, choice, field, text](QDialog& dialog) {
            if (auto* select = qobject_cast<TPONoteSelect*>(&dialog)) {
                offered.clear();
                for (int i = 0; i < select->Choices->count(); ++i)
                    offered << select->Choices->item(i)->text();
                select->Choices->setCurrentRow(choice);
                return int(QDialog::Accepted);
            }
            auto& notes = static_cast<TAttachments&>(dialog);
            offered << notes.windowTitle();
            TDataSet& table = *notes.NoteSource->DataSet();
            if (table.State() == TDataSetState::dsBrowse)
                table.Append();
            table.FieldByName(QLatin1String(field)).SetAsString(text);
            notes.OKClick();
            return notes.result();
        };
        window->NotesClick();
    };
    enterNote(0, "POLineNote", QStringLiteral("Check the splits"));
    EXPECT_EQ(offered,
        (QStringList { QStringLiteral("Order Line Note"), QStringLiteral("Receipt Line Note"),
            QStringLiteral("Order Line Note") }));
    EXPECT_EQ(data.PODetail.State(), TDataSetState::dsBrowse);
    data.PODetail.Refresh();
    EXPECT_TRUE(data.PODetail.FieldByName(QStringLiteral("notesflag")).AsBoolean());

    enterNote(1, "notes", QStringLiteral("Two boards cracked"));
    EXPECT_EQ(offered.last(), QStringLiteral("Receipt Line Attachments"));
    EXPECT_EQ(data.RecTrans.State(), TDataSetState::dsBrowse);
    data.RecTrans.Refresh();
    ASSERT_TRUE(data.RecTrans.Locate(QStringLiteral("receiptlineno"), 9));
    EXPECT_EQ(
        data.RecTrans.FieldByName(QStringLiteral("notes")).AsString(), QStringLiteral("Two boards cracked"));

    // Only a line this receipt completed is reopened.
    const auto completion = [&]() -> QString {
        return QString::number(data.PODetail.FieldByName(QStringLiteral("completed")).AsBoolean())
            + QString::number(data.PODetail.FieldByName(QStringLiteral("completedthistran")).AsBoolean());
    };
    data.PODetail.Edit();
    data.PODetail.FieldByName(QStringLiteral("completed")).SetAsBoolean(true);
    data.PODetail.Post();
    window->UncompleteClick();
    EXPECT_EQ(completion(), QStringLiteral("10"));
    data.PODetail.Edit();
    data.PODetail.FieldByName(QStringLiteral("completedthistran")).SetAsBoolean(true);
    data.PODetail.Post();
    window->UncompleteClick();
    EXPECT_EQ(data.PODetail.State(), TDataSetState::dsBrowse);
    data.PODetail.Refresh();
    EXPECT_EQ(completion(), QStringLiteral("00"));

    // An order line not received on this receipt offers its own note only.
    ASSERT_TRUE(data.PODetail.Locate(QStringLiteral("polineno"), 8));
    enterNote(0, "POLineNote", QStringLiteral("Late"));
    EXPECT_EQ(
        offered, (QStringList { QStringLiteral("Order Line Note"), QStringLiteral("Order Line Note") }));
    window->FinishClick();
}

}
