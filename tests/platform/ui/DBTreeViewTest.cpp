/*
 * Runs a tree view over an orders table and a dependent lines table and checks how nodes and
 * records move together. Opening a node reads its children, and selecting a node moves the
 * datasets to its record. The second test fills one level with more rows than a chunk holds and
 * reads the rest by scrolling and by ReadMore.
 */
#include "platform/ui/DBTreeView.h"

#include <gtest/gtest.h>

#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "tests/platform/ui/OrdersFixture.h"

using uitest::OrdersFixture;

namespace {

// The base is built first, so its database and source exist before lines and linesSource take
// their addresses.
struct OrdersAndLines : OrdersFixture {
    TtbTable lines { &database };
    TDataSource linesSource { &lines };
    OrdersAndLines()
        : OrdersFixture(3)
    {
        lines.SetTableName(QStringLiteral("LINES"));
        lines.SetMasterSource(&source);
        lines.SetMasterFields(QStringLiteral("ponumber"));
        lines.Open();
        for (const auto& [order, line, description] : std::vector<std::tuple<const char*, int, const char*>> {
                 { "P1", 1, "Cement" }, { "P1", 2, "Sand" }, { "P2", 1, "Bolts" } }) {
            // The new line never sets ponumber itself. Its order has to be current before Append,
            // because the master link ties the line to it.
            orders.Locate(QStringLiteral("ponumber"), QString::fromLatin1(order));
            lines.Append();
            lines.FieldByName("polineno").SetAsInteger(line);
            lines.FieldByName("descr").SetAsString(QString::fromLatin1(description));
            lines.Post();
        }
        // The loop ends on P2, so this puts the tests back on P1.
        orders.First();
    }
};

QStringList texts(const QTreeWidgetItem* parent)
{
    QStringList result;
    for (int i = 0; i < parent->childCount(); ++i)
        result << parent->child(i)->text(0);
    return result;
}

}

TEST(DBTreeView, LevelsFollowMasterAndDetail)
{
    OrdersAndLines data;
    TDBTreeView tree;
    tree.Images = { QIcon(), QIcon(), QIcon() };
    tree.OnCalcNodeAttributes = [](TreeNodeAttributes& node) {
        // A closed order shows image 0, an open one image 2 and a line image 1, which is why
        // Images holds three entries.
        node.imageIndex = node.level == 0 ? (node.expanded ? 2 : 0) : 1;
        // Orders without lines (P3) cannot be opened.
        if (node.level == 0)
            node.hasChildren = node.values.Text("ponumber") != QLatin1String("P3");
    };
    tree.SetLevels(
        { { &data.source, { "ponumber", "supplier" } }, { &data.linesSource, { "polineno", "descr" } } });
    tree.show();

    ASSERT_EQ(tree.topLevelItemCount(), 3);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("P1 - S1"));
    EXPECT_EQ(tree.topLevelItem(2)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 0) << "children are read when a node opens";

    // P2 opens while P1 was the first record, so its children have to come from its own lines and
    // not from those of another order.
    tree.topLevelItem(1)->setExpanded(true);
    EXPECT_EQ(texts(tree.topLevelItem(1)), QStringList { "1 - Bolts" });
    tree.topLevelItem(0)->setExpanded(true);
    EXPECT_EQ(texts(tree.topLevelItem(0)), (QStringList { "1 - Cement", "2 - Sand" }));

    int changedLevel = -1;
    tree.OnChange = [&](int level) { changedLevel = level; };
    // Selecting a child moves both datasets: orders to its parent P1, lines to the second line,
    // Sand.
    tree.setCurrentItem(tree.topLevelItem(0)->child(1));
    EXPECT_EQ(changedLevel, 1);
    EXPECT_EQ(data.current(), QStringLiteral("P1"));
    EXPECT_EQ(data.lines.FieldByName("descr").AsString(), QStringLiteral("Sand"));
    tree.setCurrentItem(tree.topLevelItem(1));
    EXPECT_EQ(tree.SelectedLevel(), 0);
    EXPECT_EQ(data.current(), QStringLiteral("P2"));
}

// A long list opens with its first chunk; scrolling to the end of the view
// reads the next, until the list is read whole.
TEST(DBTreeView, TheTopLevelIsReadAChunkAtATime)
{
    // Two full chunks and a rest of 7 make the last read a partial one.
    const int total = 2 * TDBTreeView::ChunkSize + 7;
    OrdersFixture data(total);
    TDBTreeView tree;
    tree.OnCalcNodeAttributes = [](TreeNodeAttributes& node) { node.text = QStringLiteral("PO ") + node.text; };
    tree.SetLevels({ { &data.source, { "ponumber" } } });
    tree.resize(200, 200);
    tree.show();
    ASSERT_EQ(tree.topLevelItemCount(), TDBTreeView::ChunkSize);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("PO P1"));
    tree.scrollToBottom();
    EXPECT_EQ(tree.topLevelItemCount(), 2 * TDBTreeView::ChunkSize);
    // A read that brings just the last 7 rows still returns true; false means there was nothing
    // left.
    EXPECT_TRUE(tree.ReadMore());
    EXPECT_EQ(tree.topLevelItemCount(), total);
    EXPECT_FALSE(tree.ReadMore());
}
