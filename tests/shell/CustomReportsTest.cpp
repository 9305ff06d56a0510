// The Reports Manager on the workstation files: the module's rows, new and
// changed entries with their refusals, deleting and arranging.

#include "shell/UCustomReports.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "platform/db/Database.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/GfdmTestFolder.h"
#include "tests/support/TestSupport.h"

using namespace reportregistry;

namespace {

// Drives the report manager and its modal dialogs against a workstation folder built afresh for
// each test. SetUp writes three rmenu rows and points the database at that folder. whileOpen
// queues work that runs inside the next modal dialog, so a test calls it first and then the
// manager's click method, which blocks until that dialog closes. Results are read back from the
// grid, from the manager's rows and from the messages that script collects.
class CustomReportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString folder = testsupport::freshDir(QStringLiteral("workstation"));
        gfdmtest::createWorkstationFiles(folder);
        // The last column is the report type: the two rows of type 1 show under the first module,
        // the row of type 2 under inventory.
        gfdmtest::appendRows(folder, QStringLiteral("rmenu"), { "rname", "rdesc", "menugroup", "rtype" },
            { { "PO a.crs", "Open Orders", "Order-Reports", 1 }, { "IV s.crs", "Stock Status", "Stock", 2 },
                { "PO b.crs", "Receipts", "Receiving", 1 } });
        workstation.SetDirectory(folder);
        // The manager reads this mode when it opens, which is why the first test starts on the
        // inventory reports.
        ModeKey = QStringLiteral("Inventory");
    }
    static QStringList gridTitles(const TCustomReports& manager)
    {
        QStringList titles;
        for (int row = 0; row < manager.Grid->rowCount(); ++row)
            titles << manager.Grid->item(row, 0)->text();
        return titles;
    }
    // Runs action while the next modal dialog of type T is open.
    template <typename T> void whileOpen(const std::function<void(T&)>& action)
    {
        // A zero timer fires only once an event loop runs, here the dialog's own, so it has to be
        // queued before the dialog opens.
        QTimer::singleShot(0, [action] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            action(*dialog);
            // The action may have closed the dialog through OkClick; if not, rejecting it lets the
            // blocked click method return.
            if (dialog->isVisible())
                dialog->reject();
        });
    }

    ScriptedDialogService script;
    TtbDatabase workstation;
};

TEST_F(CustomReportsTest, NewAndChangedEntriesAreCheckedAndTheMenusRebuiltOnClose)
{
    int rebuilds = 0;
    TCustomReports manager(workstation, nullptr, [&rebuilds] { ++rebuilds; });
    EXPECT_EQ(manager.ShownType(), inventoryReports);
    EXPECT_EQ(gridTitles(manager), QStringList({ "Stock Status" }));
    manager.ModuleList->setCurrentIndex(0);
    EXPECT_EQ(gridTitles(manager), QStringList({ "Open Orders", "Receipts" }));

    whileOpen<TNewReportRecord>([](TNewReportRecord& record) {
        EXPECT_EQ(record.windowTitle(), "Add New Report");
        EXPECT_EQ(record.MenuGroup->count(), 2);
        record.ReportName->setText("Orders by Vendor");
        // Only the title is filled in, so this gives the first refusal, and the dialog stays open
        // for the next try.
        record.OkClick();
        record.MenuGroup->setCurrentText("Order-Reports");
        record.FileName->setText("..\\Orders by Vendor.crs");
        record.OkClick();
        EXPECT_TRUE(record.isVisible());
        record.FileName->setText("PO Orders by Vendor.crs");
        record.OkClick();
    });
    manager.NewClick();
    EXPECT_EQ(script.messages(),
        QStringList(
            { "Report details can not be blank !", PlainDesignNameRefusal("..\\Orders by Vendor.crs") }));
    EXPECT_EQ(gridTitles(manager), QStringList({ "Open Orders", "Receipts", "Orders by Vendor" }));
    EXPECT_TRUE(manager.Grid->isEnabled());

    manager.Grid->setCurrentCell(1, 0);
    whileOpen<TNewReportRecord>([](TNewReportRecord& record) {
        EXPECT_EQ(record.windowTitle(), "Change Report Details");
        EXPECT_EQ(record.FileName->text(), "PO b.crs");
        record.ReportName->setText("Receipts by Date");
        record.OkClick();
    });
    manager.ChangeClick();
    EXPECT_EQ(gridTitles(manager), QStringList({ "Open Orders", "Receipts by Date", "Orders by Vendor" }));

    // Cancel keeps the row and Ok removes it. Row 1 is still current, so after both calls only
    // "Receipts by Date" is gone.
    script.answer(DialogButton::Cancel, QStringLiteral("Delete this Reference ?"));
    manager.DeleteClick();
    script.answer(DialogButton::Ok, QStringLiteral("Delete this Reference ?"));
    manager.DeleteClick();
    EXPECT_EQ(gridTitles(manager), QStringList({ "Open Orders", "Orders by Vendor" }));

    manager.accept();
    // One new entry, one change and one deletion lead to a single rebuild, made on accept.
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(CustomReportsTest, ArrangeMovesWithinTheEndsAndKeepsTheGroups)
{
    TCustomReports manager(workstation, nullptr, {});
    manager.ModuleList->setCurrentIndex(0);
    whileOpen<TArrangeCustomReport>([](TArrangeCustomReport& arrange) {
        EXPECT_EQ(arrange.List->item(0)->text(), "Order-Reports - Open Orders - PO a.crs");
        // Row 0 cannot go up. The first MoveDown takes it to row 1, and the second finds the end
        // of the two entries.
        arrange.MoveUp();
        EXPECT_EQ(arrange.List->currentRow(), 0);
        arrange.MoveDown();
        arrange.MoveDown();
        EXPECT_EQ(arrange.List->currentRow(), 1);
        arrange.OkClick();
    });
    manager.ArrangeClick();
    EXPECT_EQ(gridTitles(manager), QStringList({ "Receipts", "Open Orders" }));
    // The group travels with its entry: "Open Orders" is now second and still in "Order-Reports".
    EXPECT_EQ(manager.Rows().at(1).group, "Order-Reports");
    // Arranging the first module leaves the single inventory row in place.
    EXPECT_EQ(ReportMenuRows(workstation, inventoryReports).size(), 1u);
}

}
