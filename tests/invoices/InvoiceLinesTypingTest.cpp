// A clerk typing the guide's invoice lines (docs/guide/receiving.md) into "AP
// Invoices" with the keyboard only: real key events on the shown window, on
// the sample company.

#include <QAction>
#include <QApplication>
#include <QTableView>

#include <gtest/gtest.h>

#include "data/host/HostKeyFormat.h"
#include "invoices/forms/UAPInvoicePost.h"
#include "invoices/forms/UApInvoice.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Screenshot.h"
#include "tests/invoices/InvoiceWindowFixture.h"
#include "tests/support/GridKeys.h"

namespace {

// What a key or keys refused, or nothing.
QString refusalOf(const std::function<void()>& keys)
{
    try {
        keys();
    } catch (const Exception& e) {
        return e.message();
    }
    return {};
}

class InvoiceLinesTypingTest : public InvoiceWindowFixture {
protected:
    // Invoice A-21007 of ACME (or number) stored, its invoice lines shown
    // and the window active.
    void openLines(const QString& number = {})
    {
        openInvoice(number);
        MdiFrameOf(window)->showMaximized();
        QApplication::setActiveWindow(&area);
        window->ModeAction->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(window->InvoiceGrid->isVisible());
    }
    TDataSet& lines() { return window->Data().APINTrans; }
    QString line(const char* field) { return fieldaccess::fieldOf(lines(), field).AsString().trimmed(); }
};

// The invoice has no line yet: a click into the grid starts the first; the
// guide's job line and stock line are typed cell by cell with Tab and stored
// with Down, the codes and prices coming in as the guide says.
TEST_F(InvoiceLinesTypingTest, TheGuidesLinesTypedWithTheKeysAreStoredAsTyped)
{
    openLines();
    TDBGrid& grid = *window->InvoiceGrid;
    ASSERT_EQ(lines().RecordCount(), 0);
    gridkeys::Click(grid, 0, QStringLiteral("job"));
    ASSERT_EQ(lines().State(), TDataSetState::dsInsert);

    ASSERT_TRUE(gridkeys::TypeInto(grid, QStringLiteral("job"), QStringLiteral("24-1002")));
    gridkeys::Press(Qt::Key_Tab);
    ASSERT_TRUE(gridkeys::TabTo(grid, QStringLiteral("costcode")));
    ASSERT_TRUE(gridkeys::TabTo(grid, QStringLiteral("category")));
    ASSERT_TRUE(gridkeys::TypeInto(grid, QStringLiteral("qtyreceived"), QStringLiteral("10")));
    gridkeys::Press(Qt::Key_Tab);
    ASSERT_TRUE(gridkeys::TypeInto(grid, QStringLiteral("rate"), QStringLiteral("6.85")));
    gridkeys::Press(Qt::Key_Tab);
    EXPECT_EQ(script.messages(), QStringList());
    gridkeys::Press(Qt::Key_Down);
    EXPECT_EQ(lines().RecordCount(), 1);

    ASSERT_TRUE(gridkeys::TypeInto(grid, QStringLiteral("itemcode"), QStringLiteral("CEMENT-94")));
    gridkeys::Press(Qt::Key_Tab);
    ASSERT_TRUE(gridkeys::TypeInto(grid, QStringLiteral("qtyreceived"), QStringLiteral("1")));
    gridkeys::Press(Qt::Key_Tab);
    EXPECT_EQ(script.messages(), QStringList());
    gridkeys::Press(Qt::Key_Down);
    EXPECT_EQ(lines().RecordCount(), 2);
    CaptureForReview(area, QStringLiteral("invoice-lines-typed"));

    lines().Cancel();
    QStringList stored;
    for (lines().First(); !lines().Eof(); lines().Next())
        stored << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                      .arg(line("job"), line("costcode"), line("category"), line("itemcode"), line("location"),
                          line("uom"), line("qtyreceived"), line("valuereceived"));
    EXPECT_EQ(stored,
        QStringList({ QStringLiteral("241002|0610100|MAT||||10|68.5"),
            QStringLiteral("|||CEMENT-94|MAIN|PLT|1|598.5") }));
}

// A figure that is not a number is refused naming the column as the grid
// shows it; the cell keeps its value and the line goes on.
TEST_F(InvoiceLinesTypingTest, ANumberErrorNamesTheColumn)
{
    openLines();
    TDBGrid& grid = *window->InvoiceGrid;
    gridkeys::Click(grid, 0, QStringLiteral("description"));
    ASSERT_TRUE(gridkeys::TypeInto(grid, QStringLiteral("qtyreceived"), QStringLiteral("abc")));
    EXPECT_EQ(refusalOf([] { gridkeys::Press(Qt::Key_Tab); }), QStringLiteral("Quantity: 'abc' is not a number."));
    ASSERT_TRUE(gridkeys::TypeInto(grid, QStringLiteral("qtyreceived"), QStringLiteral("3")));
    gridkeys::Press(Qt::Key_Tab);
    EXPECT_EQ(line("qtyreceived"), QStringLiteral("3"));
}

// Post from the keyboard (Alt+P) with the guide's job line still being
// typed stores the line first: the invoice is worth its 68.50 when Post
// judges it, so no zero-value question comes, and it posts at 68.50. A
// blank line the grid began after the typed one is dropped, not stored.
TEST_F(InvoiceLinesTypingTest, PostStoresTheLineBeingTypedBeforeJudgingTheInvoice)
{
    for (const bool blankLineBegun : { false, true }) {
        SCOPED_TRACE(blankLineBegun ? "a blank line begun" : "the rate's cell still open");
        openLines(blankLineBegun ? QStringLiteral("A-21008") : QString());
        TDBGrid& grid = *window->InvoiceGrid;
        gridkeys::Click(grid, 0, QStringLiteral("job"));
        ASSERT_TRUE(gridkeys::TypeInto(grid, QStringLiteral("job"), QStringLiteral("24-1002")));
        gridkeys::Press(Qt::Key_Tab);
        ASSERT_TRUE(gridkeys::TypeInto(grid, QStringLiteral("qtyreceived"), QStringLiteral("10")));
        gridkeys::Press(Qt::Key_Tab);
        ASSERT_TRUE(gridkeys::TypeInto(grid, QStringLiteral("rate"), QStringLiteral("6.85")));
        if (blankLineBegun)
            gridkeys::Press(Qt::Key_Down);
        double judged = -1;
        window->RunDialog = [&](QDialog& dialog) {
            judged = fieldaccess::fieldOf(window->Data().APINHead, "recvalue").AsFloat();
            auto& post = dynamic_cast<TAPInvoicePost&>(dialog);
            post.PostRecpClick();
            return post.result();
        };
        gridkeys::Press(Qt::Key_P, Qt::AltModifier);
        EXPECT_EQ(script.messages(), QStringList());
        EXPECT_DOUBLE_EQ(judged, 68.5);
        EXPECT_TRUE(window->Data().IsPosted());
        EXPECT_EQ(lines().RecordCount(), 1);
        EXPECT_EQ(line("valuereceived"), QStringLiteral("68.5"));
        window->FinishClick();
        window = nullptr;
    }
}

}
