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
