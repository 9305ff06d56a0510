// "&Edit PO" of the receipt window: the order card in receipt mode adds a
// line to a committed blanket order, which comes back as a receipt line;
// without the right to enter orders the card is not offered.

#include "receiving/forms/UPORec.h"

#include <QAction>
#include <QMdiArea>
#include <QPushButton>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "orders/forms/UPODetail.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/PORecData.h"
#include "shell/UserRights.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"

namespace {

using receipttests::appendRow;

// Each test records the right "po1" first and only then builds the window through
// openReceiptOfBlanketOrder, so the button is judged on a window that came up with the right
// already settled.
class PORecEditPOTest : public ::testing::Test {
protected:
    // The two POCard flags live outside the fixture. They are put back here so that a card left in
    // receipt mode by one test can't change how the next one starts.
    void TearDown() override
    {
        POCardEditable = POCardForReceipt = false;
        EXPECT_EQ(script.failures(), QStringList());
    }

    // A receipt window on the committed blanket order B1, its receipt
    // holding the order.
    TPORec* openReceiptOfBlanketOrder()
    {
        // The order must be in the table before the window opens. It is type 2, committed, with
        // status 2 and a blanket amount of 5000.
        appendRow("poheader",
            { { "ponumber", "B1" }, { "supplier", FormatVendor(QStringLiteral("ACME")) }, { "potype", "2" },
                { "postatus", 2 }, { "committed", true }, { "blanketamt", 5000.0 },
                { "podate", QDate(2024, 6, 1) } });
        area.resize(1000, 640);
        area.show();
        auto* window = new TPORec(&area);
        ShowMdiChild(area, window);
        PORecData& data = window->Data();
        data.RecHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
        data.RecHeader.Post();
        // The row takes the receipt's number, so the header is posted first. It is appended
        // outside data.RecDetail, which needs the Refresh below before Locate can find it.
        appendRow(
            "recdetail", { { "recnumber", data.ReceiptNumber() }, { "ponumber", "B1" }, { "potype", 2 } });
        data.RecDetail.Refresh();
        EXPECT_TRUE(data.RecDetail.Locate(QStringLiteral("ponumber"), QStringLiteral("B1")));
        EXPECT_TRUE(window->EditPOBtn->isVisible());
        return window;
    }

    // Members are destroyed in reverse order: the area and its windows go first, while the
    // company's tables and the installed dialog service are still there.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
};

TEST_F(PORecEditPOTest, ANewLineOfTheBlanketOrderComesBackOnTheReceipt)
{
    RecordCommandRight(QStringLiteral("po1"), true);
    TPORec* window = openReceiptOfBlanketOrder();
    PORecData& data = window->Data();
    const QString receipt = data.ReceiptNumber();
    EXPECT_TRUE(window->EditPOBtn->isEnabled());

    bool shown = false;
    // Plays the clerk in place of a dialog on screen. A dialog other than the order card is
    // rejected, and shown then stays false and fails the test.
    window->RunDialog = [&](QDialog& dialog) {
        auto* card = dynamic_cast<TPOCard*>(&dialog);
        if (card == nullptr)
            return int(QDialog::Rejected);
        shown = true;
        EXPECT_EQ(card->Data().Mode(), POCardMode::Receipt);
        EXPECT_EQ(POCardReceiptNo, receipt);
        TDataSet& lines = card->Data().PODetail;
        lines.Append();
        lines.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Extra pump hire"));
        lines.FieldByName(QStringLiteral("glaccount"))
            .SetAsString(FormatGLAccount(QStringLiteral("01-10-55000.00")));
        lines.FieldByName(QStringLiteral("origextendedvalue")).SetAsFloat(250);
        lines.Post();
        card->FinishAction->trigger();
        return dialog.result();
    };
    window->EditPOBtn->click();
    ASSERT_TRUE(shown);
    // A table object of its own reads what was stored. The index is set before FindKey because the
    // two key values are matched to its fields in order: receipt, then order.
    TtbTable receiptLines(&QZDM->KQDATA);
    receiptLines.SetTableName(QStringLiteral("rectrans"));
    receiptLines.SetIndexFieldNames(QStringLiteral("recnumber;ponumber"));
    receiptLines.Open();
    ASSERT_TRUE(receiptLines.FindKey({ receipt, QStringLiteral("B1") }));
    EXPECT_EQ(receiptLines.FieldByName(QStringLiteral("valuereceived")).AsFloat(), 250.0);
    EXPECT_GT(receiptLines.FieldByName(QStringLiteral("receiptlineno")).AsInteger(), 0);
    EXPECT_TRUE(receiptLines.FieldByName(QStringLiteral("complete")).AsBoolean());
    EXPECT_EQ(data.RecTrans.RecordCount(), 1);
    window->FinishClick();
}

TEST_F(PORecEditPOTest, WithoutTheRightToEnterOrdersTheCardIsNotOffered)
{
    RecordCommandRight(QStringLiteral("po1"), false);
    TPORec* window = openReceiptOfBlanketOrder();
    EXPECT_FALSE(window->EditPOBtn->isEnabled());
    bool shown = false;
    window->RunDialog = [&shown](QDialog&) {
        shown = true;
        return int(QDialog::Rejected);
    };
    // The handler is called directly because click() on a disabled button does nothing. This shows
    // that the command itself refuses too, with its message and without running a dialog.
    window->EditPOBtnClick();
    EXPECT_FALSE(shown);
    EXPECT_EQ(
        script.messages(), QStringList { QStringLiteral("You do not have permission to enter orders.") });
    window->FinishClick();
}
}
