// A clerk typing the guide's stock transfers (docs/guide/inventory.md) into
// "Stock Transfers" with the keyboard only: real key events on the shown
// window, on the sample company.

#include <QApplication>
#include <QLineEdit>
#include <QTableView>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "inventory/forms/UTfrsBtch.h"
#include "inventory/forms/UTransfers.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Table.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/inventory/StockWalkThroughs.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/GridKeys.h"

namespace {

class TransferTypingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The location of another company's prefix the guide adds.
        receipttests::appendRow(
            "location", { { "location", "PROP" }, { "prefix", QStringLiteral("0210").rightJustified(20) } });
        control = new TTfrsCtrl;
        control->show();
        control->NewClick();
        control->NewDescription->setText(QStringLiteral("Shop restock"));
        control->CreateClick();
        window = stockwalks::OpenedWindow<TTransferEntry>();
        ASSERT_NE(window, nullptr);
        window->resize(1400, 420);
        QApplication::setActiveWindow(window);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (window)
            window->Lines.Cancel();
        delete window.data();
        delete control.data();
        EXPECT_EQ(script.failures(), QStringList());
    }

    TDataSet& lines() { return window->Lines; }
    QString line(const char* field) { return lines().FieldByName(QLatin1String(field)).AsString().trimmed(); }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QPointer<TTfrsCtrl> control;
    QPointer<TTransferEntry> window;
};

// The window opens on a batch without lines: a click into the grid starts the
// first line, which takes the batch's date and MAIN; each line is typed cell by
// cell with Tab and stored with Down, the next repeating the reference and
// both locations.
TEST_F(TransferTypingTest, TheGuidesLinesTypedWithTheKeysAreStoredAsTyped)
{
    TDBGrid& grid = *window->Grid;
    ASSERT_EQ(lines().RecordCount(), 0);
    gridkeys::Click(grid, 0, QStringLiteral("transferrefno"));
    ASSERT_EQ(lines().State(), TDataSetState::dsInsert);
    EXPECT_EQ(line("location"), QStringLiteral("MAIN"));

    using Cell = std::pair<QString, QString>;
    const std::vector<std::vector<Cell>> typed {
        { { "transferrefno", "TR-1" }, { "reclocation", "SHOP" }, { "itemcode", "ANCHOR-1/2" }, { "quantity", "7" } },
        { { "reclocation", "PROP" }, { "itemcode", "ANCHOR-1/2" }, { "quantity", "2" } },
    };
    for (std::size_t row = 0; row < typed.size(); ++row) {
        SCOPED_TRACE(row);
        for (const auto& [field, text] : typed[row]) {
            ASSERT_TRUE(gridkeys::TypeInto(grid, field, text));
            gridkeys::Press(Qt::Key_Tab);
        }
        EXPECT_EQ(script.messages(), QStringList());
        gridkeys::Press(Qt::Key_Down);
        EXPECT_EQ(lines().RecordCount(), int(row) + 1);
    }
    EXPECT_EQ(gridkeys::CellText(grid, 0, QStringLiteral("extendedcost")), QStringLiteral("12.95"));
    CaptureForReview(*window, QStringLiteral("stock-transfers-typed"));

    lines().Cancel();
    QStringList stored;
    for (lines().First(); !lines().Eof(); lines().Next())
        stored << QStringLiteral("%1|%2|%3|%4|%5")
                      .arg(line("transferrefno"), line("location"), line("reclocation"), line("itemcode"),
                          line("quantity"));
    EXPECT_EQ(stored,
        QStringList({ QStringLiteral("TR-1|MAIN|SHOP|ANCHOR-1/2|7"), QStringLiteral("TR-1|MAIN|PROP|ANCHOR-1/2|2") }));
}

// After the guide's receipt MAIN holds 120 anchors at an average of 1.8733,
// but the FIFO posting takes the opening layer at 1.85: the line shows that
// cost as soon as its quantity is typed, not only once the window closes.
TEST_F(TransferTypingTest, AFifoLineShowsTheCostItsPostingWillTakeAsItIsTyped)
{
    stockwalks::ReceiveSampleAnchors();
    TDBGrid& grid = *window->Grid;
    gridkeys::Click(grid, 0, QStringLiteral("transferrefno"));
    for (const auto& [field, text] : { std::pair { "transferrefno", "TR-1" },
             std::pair { "reclocation", "SHOP" }, std::pair { "itemcode", "ANCHOR-1/2" } }) {
        ASSERT_TRUE(gridkeys::TypeInto(grid, QLatin1String(field), QLatin1String(text)));
        gridkeys::Press(Qt::Key_Tab);
    }
    EXPECT_EQ(gridkeys::CellText(grid, 0, QStringLiteral("unitcost")), QStringLiteral("1.8733"));
    ASSERT_TRUE(gridkeys::TypeInto(grid, QStringLiteral("quantity"), QStringLiteral("7")));
    gridkeys::Press(Qt::Key_Tab);
    EXPECT_EQ(lines().State(), TDataSetState::dsInsert);
    EXPECT_EQ(gridkeys::CellText(grid, 0, QStringLiteral("unitcost")), QStringLiteral("1.8500"));
    EXPECT_EQ(gridkeys::CellText(grid, 0, QStringLiteral("extendedcost")), QStringLiteral("12.95"));
    EXPECT_EQ(script.messages(), QStringList());
}

// Text typed into the empty grid before anything else starts the first line
// and goes into its first cell that takes it, the transfer date.
TEST_F(TransferTypingTest, TextTypedIntoTheEmptyGridIsKept)
{
    window->Grid->setFocus();
    const QDate date(2026, 12, 20);
    gridkeys::Type(date.toString(FormatSettings::ShortDateFormat()));
    gridkeys::Press(Qt::Key_Tab);
    EXPECT_EQ(lines().State(), TDataSetState::dsInsert);
    EXPECT_EQ(lines().FieldByName(QStringLiteral("TfrDate")).AsDate(), date);
}

}
