// The Close Orders window on the sample company: the list, the single
// workstation claim, the marks clicked in the grid and a close run.

#include "orders/forms/UPOClose.h"

#include <QAction>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "data/host/KQGlobals.h"
#include "data/ControlSettings.h"
#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/orders/StoredRows.h"

namespace {

// Gives each test an open window over four orders in different states, each with one line that is
// half received: 10 of 20 pieces, 50 of 100 in value. The helpers click marks in the grid and read
// them back from the window's rows.
class POCloseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTaxInUse(false);
        // Only statuses 2 and 4 belong in the list; W3 at 5 and W4 at 1 are there to be left out.
        // Every status above 1 is stored as committed.
        for (const auto& [number, status] :
            std::vector<std::pair<QString, int>> { { "W1", 2 }, { "W2", 4 }, { "W3", 5 }, { "W4", 1 } }) {
            company.appendOrder(
                { { QStringLiteral("ponumber"), number }, { QStringLiteral("postatus"), status },
                    { QStringLiteral("committed"), status > 1 }, { QStringLiteral("porevisedamt"), 100.0 },
                    { QStringLiteral("potype"), QStringLiteral("1") } });
            storedrows::appendStored("podetail",
                { { QStringLiteral("ponumber"), number }, { QStringLiteral("polineno"), ++lineNo },
                    { QStringLiteral("revqtyordered"), 20.0 }, { QStringLiteral("revextendedvalue"), 100.0 },
                    { QStringLiteral("qtyrecd"), 10.0 }, { QStringLiteral("valuereceived"), 50.0 },
                    { QStringLiteral("glaccount"), QStringLiteral("5000") } });
        }
        // Built after the orders are stored, since the tests expect them in the list at once.
        window = std::make_unique<TPOClose>();
        // The window has to be shown, because the tests click at positions in its laid-out grid
        // and check what is visible.
        window->show();
    }
    void TearDown() override
    {
        // Destroying the window must give back the workstation flag, so it goes before the check
        // below.
        window.reset();
        EXPECT_FALSE(PostingFlagSet(*GFDM, PostingFlag::CloseOrders));
        EXPECT_EQ(script.failures(), QStringList());
    }

    // Walks the window's own rows from first to last and so leaves it at the end; locate an order
    // again before using the current row.
    QStringList listed()
    {
        QStringList numbers;
        for (window->Orders.First(); !window->Orders.Eof(); window->Orders.Next())
            numbers << window->Orders.FieldByName(QStringLiteral("ponumber")).AsString().trimmed();
        return numbers;
    }
    // A click into the cell of the order's row and the field's column.
    void click(const QString& order, const char* field)
    {
        // Puts the order on the current row, from which the grid row is worked out. RecNo counts
        // from 1 and the model from 0, so the first order is row 0.
        ASSERT_TRUE(window->Orders.Locate(QStringLiteral("ponumber"), order, {}));
        const int row = window->Orders.RecNo() - 1;
        QTableView& view = window->Grid->View();
        const int column = window->Grid->Model().ColumnOf(QLatin1String(field));
        // A negative column means that the grid does not show the field.
        ASSERT_GE(column, 0);
        // On the cell's check box, as a user clicks it.
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.rect = view.visualRect(view.model()->index(row, column));
        // Without this feature the style leaves no room for a check box in the cell, and the
        // rectangle asked for below would be no use as a target.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
        // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
        // view.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.center());
        // Lets work queued by the click finish before the caller reads the marks.
        QApplication::processEvents();
    }
    // Reads the mark from the window's rows, not from the stored order, and leaves the window on
    // that order.
    bool mark(const QString& order, const char* field)
    {
        window->Orders.Locate(QStringLiteral("ponumber"), order, {});
        return window->Orders.FieldByName(QLatin1String(field)).AsBoolean();
    }

    // The script is declared before its installation and the window last. Destruction runs in
    // reverse, so the window goes first and the script outlasts everything that may still use it.
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    std::unique_ptr<TPOClose> window;
    // Raised before each use, so the four lines are numbered 9301 to 9304.
    int lineNo = 9300;
};

TEST_F(POCloseTest, ListsOrdersToCloseAndHoldsTheWorkstationFlag)
{
    EXPECT_EQ(listed(), (QStringList { "W1", "W2" }));
    EXPECT_TRUE(window->HoldsFlag());
    EXPECT_TRUE(PostingFlagSet(*GFDM, PostingFlag::CloseOrders));

    // Opened while the fixture's window still holds the flag. It comes up all the same, but
    // read-only, with its close button disabled and the refusal shown.
    TPOClose second;
    EXPECT_FALSE(second.HoldsFlag());
    EXPECT_FALSE(second.CloseButton->isEnabled());
    EXPECT_TRUE(second.Grid->ReadOnly());
    EXPECT_EQ(script.messages().last(), PostingFlagRefusal(PostingFlag::CloseOrders));
}

// The expand button shows the lines of the order the list is on, in the
// company's default line columns with the host's code captions, read-only.
TEST_F(POCloseTest, TheExpandButtonShowsTheLinesOfTheCurrentOrder)
{
    EXPECT_FALSE(window->LineGrid->isVisible());
    QTest::mouseClick(window->ExpandButton, Qt::LeftButton);
    ASSERT_TRUE(window->LineGrid->isVisible());
    EXPECT_TRUE(window->LineGrid->ReadOnly());
    EXPECT_EQ(window->LineGrid->width(), window->Grid->width() - window->ExpandButton->x() - 30);
    QStringList columns;
    // Lower case on both sides, so the comparison does not depend on how the grid spells its field
    // names.
    for (const GridColumn& column : window->LineGrid->Columns())
        columns << column.fieldName.toLower();
    for (const char* shown : { "itemcode", "location", "job", "glaccount", "origqtyordered" })
        EXPECT_TRUE(columns.contains(QLatin1String(shown))) << shown;
    EXPECT_FALSE(columns.contains(QStringLiteral("postingseq")));
    EXPECT_EQ(window->pod.FieldByName(QStringLiteral("glaccount")).DisplayLabel(), QStringLiteral("Account"));

    // Moving the order list alone must change the lines. Four lines are stored, so a count of 1
    // with the right order number shows that they follow the current order.
    for (const QString& order : { QStringLiteral("W1"), QStringLiteral("W2") }) {
        ASSERT_TRUE(window->Orders.Locate(QStringLiteral("ponumber"), order, {}));
        ASSERT_EQ(window->pod.RecordCount(), 1);
        EXPECT_EQ(window->pod.FieldByName(QStringLiteral("ponumber")).AsString(), order);
    }
    QTest::mouseClick(window->ExpandButton, Qt::LeftButton);
    EXPECT_FALSE(window->LineGrid->isVisible());
}

TEST_F(POCloseTest, MarksAndTheirRefusals)
{
    // With this option on, marking Close Order sets AutoCO along with it. Clearing AutoCO
    // afterwards leaves Close Order as it is.
    ASSERT_TRUE(window->AutoSelect());
    click(QStringLiteral("W1"), "Close Order");
    EXPECT_TRUE(mark(QStringLiteral("W1"), "Close Order"));
    EXPECT_TRUE(mark(QStringLiteral("W1"), "AutoCO"));
    click(QStringLiteral("W1"), "AutoCO");
    EXPECT_TRUE(mark(QStringLiteral("W1"), "Close Order"));
    EXPECT_FALSE(mark(QStringLiteral("W1"), "AutoCO"));

    // The menu item switches both the window's state and the setting kept outside it, so each is
    // checked.
    window->AutoSelectItem->trigger();
    EXPECT_FALSE(window->AutoSelect());
    EXPECT_FALSE(orders::AutoSelectSetting());
    EXPECT_EQ(window->AutoSelectItem->text(), QStringLiteral("Automatically select Auto CO"));
    // The other direction has no such link: AutoCO on its own does not mark the order for closing.
    click(QStringLiteral("W2"), "AutoCO");
    EXPECT_TRUE(mark(QStringLiteral("W2"), "AutoCO"));
    EXPECT_FALSE(mark(QStringLiteral("W2"), "Close Order"));
    // Switches the option back on, so the setting ends as the window started with it.
    window->AutoSelectItem->trigger();
    EXPECT_TRUE(orders::AutoSelectSetting());

    // Any other column refuses an edit.
    window->Orders.Locate(QStringLiteral("ponumber"), QStringLiteral("W2"), {});
    window->Orders.Edit();
    EXPECT_THROW(window->Orders.FieldByName(QStringLiteral("podesc")).SetAsString("x"), Exception);
    // Ends the edit that the refused change left open.
    window->Orders.Cancel();
}

TEST_F(POCloseTest, PendingChangeOrderRefusesTheMark)
{
    // The assignment further down builds the new window before it would destroy the old one.
    // Without this reset the new one would find the flag taken and open read-only.
    window.reset();
    // A change order for W2 that is not yet committed. Its number is text padded on the left to
    // five characters, while the header's lastvarno holds the plain number 1.
    storedrows::appendStored("povar",
        { { QStringLiteral("ponumber"), QStringLiteral("W2") }, { QStringLiteral("povarno"), "    1" },
            { QStringLiteral("postatus"), 3 }, { QStringLiteral("committed"), false } });
    TtbTable orders(&QZDM->KQDATA);
    orders.SetTableName(QStringLiteral("poheader"));
    orders.Open();
    ASSERT_TRUE(orders.Locate(QStringLiteral("ponumber"), QStringLiteral("W2"), {}));
    orders.Edit();
    orders.FieldByName(QStringLiteral("lastvarno")).SetAsInteger(1);
    orders.Post();
    // Closed before the new window opens, so the window reads the header with its change order
    // number in place.
    orders.Close();
    window = std::make_unique<TPOClose>();
    window->show();
    // The program's event handler shows what the click throws.
    const auto refusal = [this](const char* field) {
        // Returns the text of the refusal, or an empty string when the click was accepted, so a
        // missing refusal fails the comparison.
        try {
            click(QStringLiteral("W2"), field);
        } catch (const Exception& refused) {
            return refused.message();
        }
        return QString();
    };
    // Each mark has its own refusal text, and neither may stay set after it.
    EXPECT_EQ(refusal("Close Order"), orders::kCloseRefusal);
    EXPECT_FALSE(mark(QStringLiteral("W2"), "Close Order"));
    EXPECT_EQ(refusal("AutoCO"), orders::kAutoCORefusal);
    EXPECT_FALSE(mark(QStringLiteral("W2"), "AutoCO"));
    // An order without pending change orders takes the mark.
    click(QStringLiteral("W1"), "Close Order");
    EXPECT_TRUE(mark(QStringLiteral("W1"), "Close Order"));
}

TEST_F(POCloseTest, CloseRunFromTheButton)
{
    // AutoSelect is on when the window opens, so this one click also asks for the change order
    // counted in the message.
    click(QStringLiteral("W2"), "Close Order");
    QTest::mouseClick(window->CloseButton, Qt::LeftButton);
    EXPECT_EQ(
        script.messages().last(), QStringLiteral("1 Orders were closed. 1 change order has been generated."));
    // Read from the stored header: W2 goes from status 4 to 5, the status that keeps W3 out of the
    // list.
    EXPECT_EQ(
        storedrows::storedValue("poheader", QStringLiteral("ponumber"), { QStringLiteral("W2") }, "postatus")
            .toInt(),
        5);
    // The revised amount falls from 100 to 50, the value received on its only line.
    EXPECT_EQ(storedrows::storedValue(
                  "poheader", QStringLiteral("ponumber"), { QStringLiteral("W2") }, "porevisedamt")
                  .toDouble(),
        50.0);
    // W1 was listed but not marked, so the run must leave it at status 2.
    EXPECT_EQ(
        storedrows::storedValue("poheader", QStringLiteral("ponumber"), { QStringLiteral("W1") }, "postatus")
            .toInt(),
        2);
    // A finished run also closes the window; the object itself lives on until TearDown.
    EXPECT_FALSE(window->isVisible());
}

}
