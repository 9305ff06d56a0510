// The grid's current row is the data set's current record right after every
// kind of change: moves near and far, a burst of moves by a rule, inserts,
// deletes, ranges and filters, and a row chosen in the grid.

#include <functional>

#include <QApplication>
#include <QTableView>

#include <gtest/gtest.h>

#include "platform/db/Field.h"
#include "platform/ui/DBGrid.h"
#include "tests/platform/ui/OrdersFixture.h"

using uitest::OrdersFixture;

namespace {

// One named change. The cases run in order on the same data set and grid, so each starts from the
// record, index, range and filter that the earlier ones left; moving or removing one changes what
// the later ones test.
struct Case {
    const char* name;
    std::function<void(OrdersFixture&, TDBGrid&)> act;
};

TEST(GridPosition, TheCurrentRowFollowsTheDataSet)
{
    // Sixty rows do not fit into the grid's 300 pixels, so the moves below also reach rows outside
    // the visible part.
    OrdersFixture data(60);
    TDBGrid grid;
    grid.SetDataSource(&data.source);
    grid.SetSelected({ "ponumber\t12\tPO Number", "supplier\t10\tVendor", "amount\t12\tAmount" });
    grid.resize(600, 300);
    grid.show();
    QApplication::processEvents();
    TDataSet& orders = data.orders;

    const std::vector<Case> cases {
        { "last", [](OrdersFixture& d, TDBGrid&) { d.orders.Last(); } },
        { "far back", [](OrdersFixture& d, TDBGrid&) { d.orders.MoveBy(-40); } },
        { "a rule walks every record",
            [](OrdersFixture& d, TDBGrid&) {
                // No events are processed between these moves, so the grid gets the whole walk and
                // the step back in one burst.
                for (d.orders.First(); !d.orders.Eof(); d.orders.Next()) { }
                d.orders.MoveBy(-7);
            } },
        { "inserted",
            [](OrdersFixture& d, TDBGrid&) { d.add(QStringLiteral("P205"), QStringLiteral("S9"), 1); } },
        { "deleted", [](OrdersFixture& d, TDBGrid&) { d.orders.Delete(); } },
        { "found by key", [](OrdersFixture& d, TDBGrid&) { d.orders.FindKey({ QStringLiteral("P45") }); } },
        { "row chosen far away in the grid",
            [](OrdersFixture&, TDBGrid& g) {
                // The row is scrolled to and painted while the data set still stands elsewhere;
                // choosing a cell in it must then move the record.
                g.View().scrollTo(g.Model().index(2, 0));
                g.View().viewport()->repaint();
                g.View().setCurrentIndex(g.Model().index(2, 1));
            } },
        { "range",
            [](OrdersFixture& d, TDBGrid&) {
                d.orders.SetIndexFieldNames(QStringLiteral("supplier;ponumber"));
                // Only the supplier is given, so the range holds the orders whose number modulo 3
                // is 1, twenty of the sixty, which leaves room for the move of 12.
                d.orders.SetRange({ QStringLiteral("S1") }, { QStringLiteral("S1") });
                d.orders.MoveBy(12);
            } },
        { "deleted in the range", [](OrdersFixture& d, TDBGrid&) { d.orders.Delete(); } },
        { "range cancelled", [](OrdersFixture& d, TDBGrid&) { d.orders.CancelRange(); } },
        { "filter",
            [](OrdersFixture& d, TDBGrid&) {
                // Amounts are number * 10.5, so the filter starts at P29 (304.5), P28 having 294.
                d.orders.SetFilter(QStringLiteral("amount > 300"));
                d.orders.SetFiltered(true);
                d.orders.Last();
                d.orders.MoveBy(-20);
            } },
        { "edited out of the filter",
            [](OrdersFixture& d, TDBGrid&) {
                d.orders.Edit();
                // An amount of 1 fails the filter, so Post takes the record out of the view and
                // another becomes current.
                d.orders.FieldByName(QStringLiteral("amount")).SetAsFloat(1);
                d.orders.Post();
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act(data, grid);
        // RecNo counts from 1 and grid rows from 0. The model must be right before events are
        // processed; the view's current index is checked only after them.
        const int row = orders.RecNo() - 1;
        EXPECT_EQ(grid.Model().rowCount(), orders.RecordCount());
        EXPECT_EQ(grid.Model().CurrentRow(), row);
        QApplication::processEvents();
        EXPECT_EQ(grid.View().currentIndex().row(), row);
        EXPECT_EQ(grid.Model().index(row, 0).data().toString(), data.current());
        EXPECT_EQ(grid.Model().headerData(row, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
    }
}

}
