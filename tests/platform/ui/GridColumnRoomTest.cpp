// The room a grid gives its titles and rows: a column is never narrower than
// its title (a width the user did not change is kept as given), and the grid
// asks its window for the titles and a few rows.

#include "platform/ui/DBGrid.h"

#include <QHeaderView>
#include <QTableView>

#include <gtest/gtest.h>

TEST(GridColumnRoom, TitlesAreWholeAndGivenWidthsAreKept)
{
    TDBGrid grid;
    grid.SetSelected({ QStringLiteral("category\t4\tCategory"), QStringLiteral("pricelistdesc\t10\tPricelist Description"),
        QStringLiteral("description\t40\tDescription") });
    const QHeaderView& header = *grid.View().horizontalHeader();
    for (int column = 0; column < header.count(); ++column) {
        const QString title = grid.Columns()[std::size_t(column)].title;
        EXPECT_GE(header.sectionSize(column), header.fontMetrics().horizontalAdvance(title)) << title.toStdString();
    }
    // The wide column keeps its width; the narrow ones are saved as given.
    EXPECT_EQ(grid.Selected(),
        (QStringList { QStringLiteral("category\t4\tCategory"), QStringLiteral("pricelistdesc\t10\tPricelist Description"),
            QStringLiteral("description\t40\tDescription") }));
}

TEST(GridColumnRoom, TheGridAsksForItsTitlesAndThreeRows)
{
    TDBGrid grid;
    const QTableView& view = grid.View();
    EXPECT_GE(grid.minimumSizeHint().height(),
        view.horizontalHeader()->sizeHint().height() + 3 * view.verticalHeader()->defaultSectionSize());
}
