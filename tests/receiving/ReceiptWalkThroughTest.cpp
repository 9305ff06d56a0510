// The README's walk-through: the sample order committed in "Enter Orders", then
// received in "Receipting" through the order box, the express panel and
// "&Rec All".
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "orders/UPOEntry.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/UPORec.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

TField& field(const TDataSet& table, const char* name) { return table.FieldByName(QLatin1String(name)); }

class ReceiptWalkThrough : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }
    void type(QWidget* control, const QString& text)
    {
        control->setFocus();
        QTest::keyClicks(control, text);
        QTest::keyClick(control, Qt::Key_Return);
    }
    // Types value into the express panel's column on the order line at row.
    void typeExpress(TPORec& window, int row, const char* column, double value)
    {
        TDataSet& lines = window.Data().PODetail;
        lines.First();
        lines.MoveBy(row);
        window.ExpressGrid->View().setFocus();
        window.ExpressGrid->SetSelectedField(QLatin1String(column));
        lines.Edit();
        try {
            field(lines, column).SetAsFloat(value);
        } catch (const EAbort&) {
            // A refused entry: the grid drops the edit silently.
            lines.Cancel();
            return;
        }
        if (lines.State() == TDataSetState::dsEdit)
            lines.Post();
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
};

TEST_F(ReceiptWalkThrough, TheSampleOrderReceivedByExpressEntryAndReceiveAll)
{
    area.resize(1280, 720);
    area.show();
    QApplication::setActiveWindow(&area);
    auto* orders = qobject_cast<TPOEntry*>(OpenPOEntry(area));
    ASSERT_NE(orders, nullptr);
    QTest::keyClick(orders->PONumber, Qt::Key_F11);
    const QString number = orders->Data().AssignedOrderNumber.trimmed();
    field(orders->Data().POHeader, "supplier").SetAsString(QStringLiteral("ACME"));
    orders->Data().POHeader.Post();
    AppendSampleOrderLines(orders->Data().PODetail);
    script.answer(DialogButton::Yes, QStringLiteral("Commit the order?"));
    orders->CommitAction->trigger();
    CloseMdiChild(*orders);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    MdiFrameOf(window)->showMaximized();
    PORecData& data = window->Data();
    QTest::keyClick(window->Vendor, Qt::Key_F11);
    type(window->Vendor, QStringLiteral("ACME"));
    type(window->OrderBox, number);
    ASSERT_EQ(data.RecDetail.RecordCount(), 1);
    EXPECT_EQ(window->OrderBox->text(), number);
    EXPECT_EQ(data.PODetail.RecordCount(), 4);
    {
        TtbTable header(&QZDM->KQDATA);
        header.SetTableName(QStringLiteral("poheader"));
        header.Open();
        ASSERT_TRUE(header.FindKey({ number }));
        EXPECT_EQ(field(header, "postatus").AsInteger(), 3);
    }

    // 6 of the 12 boxes of anchors; the rest stays on back order.
    window->ExpressBtnClick();
    script.answer(DialogButton::Yes, QStringLiteral("Backorder?"));
    typeExpress(*window, 0, "qtythistran", 6);
    data.PODetail.First();
    EXPECT_EQ(field(data.PODetail, "qtyrecd").AsFloat(), 6.0);
    EXPECT_FALSE(field(data.PODetail, "completed").AsBoolean());
    const double anchors = field(data.PODetail, "valuethistran").AsFloat();
    EXPECT_GT(anchors, 0);

    // The job line's value 200.00 over the order is beyond the user's
    // override limit: refused, the line keeps its values.
    data.PODetail.First();
    data.PODetail.Next();
    const double jobLine = field(data.PODetail, "revextendedvalue").AsFloat();
    EXPECT_NEAR(jobLine, 822.0, 1e-9);
    typeExpress(*window, 1, "valuethistran", jobLine + 200);
    EXPECT_EQ(
        script.messages().last(), QStringLiteral("You are exceeding the original value of this order line."));
    EXPECT_EQ(field(data.PODetail, "valuethistran").AsFloat(), 0.0);
    EXPECT_EQ(field(data.PODetail, "valuereceived").AsFloat(), 0.0);

    // "&Rec All" takes the rest of every line.
    window->RecAllAction->trigger();
    for (data.PODetail.First(); !data.PODetail.Eof(); data.PODetail.Next())
        EXPECT_TRUE(field(data.PODetail, "completed").AsBoolean());
    EXPECT_EQ(data.RecTrans.RecordCount(), 4);
    EXPECT_NEAR(field(data.RecHeader, "recvalue").AsFloat(), 1316.0, 1e-6);
    EXPECT_EQ(window->ReceiptTotal->text(), QLocale().toString(1316.0, 'f', 2));
    CaptureForReview(*window, QStringLiteral("receipting-sample-order"));
    window->FinishClick();
}

}
