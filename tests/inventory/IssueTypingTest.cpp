// A clerk typing the guide's stock issues (docs/guide/inventory.md) into
// "Stock Issues" with the keyboard only: real key events on the shown window,
// on the sample company with the columns a new user sees.

#include <QApplication>
#include <QDate>
#include <QTableView>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/forms/GridHelpers.h"
#include "inventory/IssueBatchControl.h"
#include "inventory/forms/UIssues.h"
#include "platform/db/Table.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/inventory/StockWalkThroughs.h"
#include "tests/support/GridKeys.h"
#include "tests/support/TypedLineJobs.h"

namespace {

class IssueTypingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The guide issues these after its receipt of 60 anchors.
        stockwalks::ReceiveSampleAnchors();
        control.CreateBatch(QStringLiteral("24-1002 materials"), QDate(2026, 12, 16), QDate(2026, 12, 16));
        window = std::make_unique<TIssues>(control);
        window->resize(1300, 500);
        window->show();
        QApplication::setActiveWindow(window.get());
        window->IssuesGrid->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (window && lines().State() != TDataSetState::dsBrowse)
            lines().Cancel();
        window.reset();
        EXPECT_EQ(script.failures(), QStringList());
    }

    TDataSet& lines() { return window->Entry().Lines; }
    QString line(const char* field) { return lines().FieldByName(QLatin1String(field)).AsString().trimmed(); }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    inventory::IssueBatchControl control { *QZDM };
    std::unique_ptr<TIssues> window;
};

TEST_F(IssueTypingTest, TypedJobsAreCheckedAsOnEveryLine)
{
    for (const testsupport::TypedLineJob& c : testsupport::kTypedLineJobs) {
        SCOPED_TRACE(c.typed);
        lines().Append();
        EXPECT_EQ(testsupport::JobCheckOutcome(
                      script, [&](const QString& job) { lines().FieldByName(QStringLiteral("job")).SetAsString(job); },
                      c.typed),
            c.outcome);
        lines().Cancel();
    }
}

// The job and work-order lines of the guide, typed cell by cell with Tab and
// stored with Down, into the columns the window shows a new user.
TEST_F(IssueTypingTest, TheGuidesLinesTypedWithTheKeysAreStoredAsTyped)
{
    TDBGrid& grid = *window->IssuesGrid;
    QStringList offered;
    for (const ShowHideLine& line : GridShowHideLines(*window->IssuesGrid))
        if (line.checked)
            offered << line.label;
    for (const char* shown : { "Job", "Cost code", "Category", "Equipment", "Work Order ID" })
        EXPECT_TRUE(offered.contains(QLatin1String(shown))) << shown << " in " << offered.join(", ").toStdString();

    // Cement is a set with rebar; the walk-through issues the cement alone.
    script.answerEvery(QStringLiteral("has associated items"), DialogButton::Cancel);
    using Cell = std::pair<QString, QString>;
    const std::vector<std::vector<Cell>> typed {
        { { "itemcode", "CEMENT-94" }, { "quantity", "10" }, { "job", "24-1002" }, { "costcode", "03-30-100" },
            { "category", "MAT" } },
        { { "itemcode", "ANCHOR-1/2" }, { "quantity", "70" }, { "job", "24-1002" }, { "costcode", "03-30-100" },
            { "category", "MAT" } },
        { { "itemcode", "STUD-2X4" }, { "quantity", "4" }, { "emwoid", "WO-1001" } },
    };
    for (std::size_t row = 0; row < typed.size(); ++row) {
        SCOPED_TRACE(row);
        std::vector<Cell> cells = typed[row];
        std::sort(cells.begin(), cells.end(),
            [&](const Cell& a, const Cell& b) { return grid.Model().ColumnOf(a.first) < grid.Model().ColumnOf(b.first); });
        for (const auto& [field, text] : cells) {
            ASSERT_TRUE(gridkeys::TypeInto(grid, field, text));
            gridkeys::Press(Qt::Key_Tab);
        }
        if (row == 1) {
            // The FIFO anchors show, while typed, the cost their posting
            // takes from the layers (60 at 1.85 and 10 of the receipt's at
            // 1.8967: 129.97), not MAIN's average of 1.8733.
            const double layers = 111.0 + 113.8 / 60 * 10;
            EXPECT_NEAR(lines().FieldByName(QStringLiteral("extendedcost")).AsFloat(), layers, 1e-4);
            EXPECT_NEAR(lines().FieldByName(QStringLiteral("unitcost")).AsFloat(), layers / 70, 1e-4);
            EXPECT_NEAR(lines().FieldByName(QStringLiteral("issuevalue")).AsFloat(), layers, 1e-4);
            // Both values show the four places the stock's cost keeps.
            for (const char* value : { "extendedcost", "issuevalue" })
                EXPECT_EQ(lines().FieldByName(QLatin1String(value)).DisplayText(), QStringLiteral("129.9667"));
        }
        gridkeys::Press(Qt::Key_Down);
        EXPECT_EQ(lines().RecordCount(), int(row) + 1);
    }
    CaptureForReview(*window, QStringLiteral("stock-issues-typed"));

    lines().Cancel();
    QStringList stored;
    for (lines().First(); !lines().Eof(); lines().Next())
        stored << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                      .arg(line("itemcode"), line("location"), line("quantity"), line("job"), line("costcode"),
                          line("category"), line("equipment"), line("emwoid"));
    EXPECT_EQ(stored,
        QStringList({ QStringLiteral("CEMENT-94|MAIN|10|241002|0330100|MAT||"),
            QStringLiteral("ANCHOR-1/2|MAIN|70|241002|0330100|MAT||"),
            QStringLiteral("STUD-2X4|MAIN|4||||TRK001|WO-1001") }));
}

}
