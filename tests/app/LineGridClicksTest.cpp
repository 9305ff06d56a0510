// The first edit in a window's line grid or panel goes into the line the
// clerk clicked, and no other line changes: right after the document is
// loaded, after its rows were scrolled by the wheel, after the window was
// closed and opened again, and with the rows at their end, the top one
// partly hidden. Each document's lines are a range of their file
// after another document's lines, more than the grid shows; the clicks and
// keys into the grid are real events on the shown windows of the sample
// company. Before the click the lines' data set stands on a line further
// down (chosen in the window's other grid over the same lines, where a panel
// shares them) and the focus is outside the grid.

#include <functional>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "data/ItemPricing.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "inventory/PhysicalCounts.h"
#include "inventory/StockBatches.h"
#include "inventory/forms/UIssues.h"
#include "inventory/forms/UICReceipts.h"
#include "inventory/forms/UIcReceiptsBtch.h"
#include "inventory/forms/UIssuesCtrl.h"
#include "inventory/forms/UStkCount.h"
#include "inventory/forms/UTfrsBtch.h"
#include "inventory/forms/UTransfers.h"
#include "invoices/forms/UApInvoice.h"
#include "orders/forms/UPOEntry.h"
#include "orders/forms/UPOVar.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/ReceiptDocuments.h"
#include "receiving/ReceiptNumbering.h"
#include "receiving/forms/UPORec.h"
#include "requisitions/forms/URequ.h"
#include "returns/RAReturnTypes.h"
#include "returns/forms/URAEntry.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/orders/StoredRows.h"
#include "tests/support/GridKeys.h"

namespace {

// Lines of the document clicked into, and of the one stored before it.
constexpr int longLines = 41;
constexpr int otherLines = 12;

using storedrows::appendStored;

// Stores the other document, then the one clicked into, each by
// store(number, lines).
void storeBoth(const char* other, const char* clicked, const std::function<void(const QString&, int)>& store)
{
    store(QLatin1String(other), otherLines);
    store(QLatin1String(clicked), longLines);
}

// The text of field in each row of file whose first index fields hold key,
// in the order of index.
QStringList storedValues(const char* file, const QString& index, const QVariantList& key, const char* field)
{
    TtbTable table(&QZDM->KQDATA);
    table.SetTableName(QLatin1String(file));
    table.SetIndexFieldNames(index);
    const TableScope scope(table);
    table.SetRange(key, key);
    QStringList values;
    for (table.First(); !table.Eof(); table.Next())
        values << table.FieldByName(QLatin1String(field)).AsString().trimmed();
    return values;
}

void clickToolButton(QToolBar& tools, const char* text)
{
    for (QAction* action : tools.actions())
        if (action->text().remove(QLatin1Char('&')) == QLatin1String(text))
            QTest::mouseClick(tools.widgetForAction(action), Qt::LeftButton);
}

void typeInto(QWidget* box, const QString& text, Qt::Key leave)
{
    box->setFocus();
    gridkeys::Type(text);
    gridkeys::Press(leave);
}

// The shown window of class Window (an entry window its control window opened).
template <typename Window> Window* shownWindow()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* window = qobject_cast<Window*>(widget); window != nullptr && window->isVisible())
            return window;
    return nullptr;
}

// Runs on grid; beside, for a panel, is the line grid it is read across from.
using Edit = std::function<void(TDBGrid& grid, TDBGrid* beside)>;

struct LineGrid {
    const char* name;
    // The column typed into.
    const char* field;
    // Stores the other document and then the long one.
    std::function<void()> store;
    // Opens the window on the long document, runs edit on its line grid,
    // then stores what the window holds and closes it.
    std::function<void(QMdiArea& area, ScriptedDialogService& script, const Edit& edit)> visit;
    // The typed column's stored text in each line of the long document, in
    // the grid's order.
    std::function<QStringList()> stored;
    // A panel read across from a line grid beside it.
    bool panel = false;
};

// An order of ACME with GL account lines of 10 at 2.00, numbered as the
// line grid numbers them.
void storeOrder(const QString& number, int lines, bool committed)
{
    appendStored("poheader",
        { { "ponumber", number }, { "supplier", FormatVendor(QStringLiteral("ACME")) },
            { "postatus", committed ? 2 : 1 }, { "committed", committed }, { "potype", "1" } });
    for (int line = 1; line <= lines; ++line)
        appendStored("podetail",
            { { "ponumber", number }, { "polineno", NextPOLineNo(*QZDM) }, { "poline", line },
                { "glaccount", FormatGLAccount(QStringLiteral("01-10-55000.00")) },
                { "description", QStringLiteral("Line %1").arg(line) }, { "origqtyordered", 10 },
                { "revqtyordered", 10 }, { "unitrate", 2 }, { "origextendedvalue", 20 },
                { "revextendedvalue", 20 } });
}

void storeOrders(bool committed)
{
    storeBoth("000001", "000002", [committed](const QString& number, int lines) { storeOrder(number, lines, committed); });
}

QStringList orderLines(const char* field)
{
    return storedValues("podetail", QStringLiteral("ponumber;polineno"), { QStringLiteral("000002") }, field);
}

// A stock batch of lines of ANCHOR-1/2 at MAIN, each taking values.
void storeStockBatch(const char* batchFile, const char* lineFile, int lines, const QVariantMap& values)
{
    TtbTable batches(&QZDM->KQDATA);
    batches.SetTableName(QLatin1String(batchFile));
    const TableScope scope(batches);
    const int batch = inventory::CreateStockBatch(batches,
        { QStringLiteral("Batch of %1").arg(lines), QStringLiteral("DEMO"), QDate(2026, 12, 16),
            QDate(2026, 12, 16) });
    for (int line = 0; line < lines; ++line) {
        QVariantMap row = values;
        row.insert({ { "batch", batch }, { "itemcode", QStringLiteral("ANCHOR-1/2") },
            { "location", QStringLiteral("MAIN") } });
        appendStored(lineFile, row);
    }
}

QStringList lastBatchLines(
    const char* batchFile, const char* lineFile, const QString& index, const char* field = "quantity")
{
    TtbTable batches(&QZDM->KQDATA);
    batches.SetTableName(QLatin1String(batchFile));
    const TableScope scope(batches);
    batches.Last();
    return storedValues(lineFile, index, { batches.FieldByName("batchno").AsInteger() }, field);
}

// The line the data set stands on before the click: not the first, and
// shown in a grid of a few rows.
constexpr int standingRow = 4;

// Clicks the standing line in grid and then puts the focus on outside, a
// control beside the grid, as a clerk who chose the line and went on to the
// header leaves them.
void standOnLine(TDBGrid& grid, QWidget& outside)
{
    QApplication::processEvents();
    grid.View().scrollToTop();
    QApplication::processEvents();
    gridkeys::Click(grid, standingRow, grid.Model().Columns().front().fieldName);
    ASSERT_EQ(grid.Model().CurrentRow(), standingRow);
    outside.setFocus();
    QApplication::processEvents();
}

// A return authority of ACME, committed, with lines of 10 at 2.00 of a
// return type that gives a credit.
void storeReturn(const QString& number, int lines, int& lineNo)
{
    appendStored("raheader",
        { { "ranumber", number }, { "vendor", FormatVendor(QStringLiteral("ACME")) }, { "status", 2 } });
    const int damaged = ReturnTypeByName(ReadReturnTypes(QZDM->KQDATA), QStringLiteral("DAMAGED"));
    for (int line = 1; line <= lines; ++line)
        appendStored("radetail",
            { { "ralineno", ++lineNo }, { "ranumber", number }, { "description", QStringLiteral("Line %1").arg(line) },
                { "quantity", 10 }, { "rate", 2 }, { "amount", 20 }, { "racode", damaged },
                { "account", QStringLiteral("51000") } });
}

QStringList returnLines(const char* field)
{
    return storedValues("radetail", QStringLiteral("ranumber"), { QStringLiteral("RA0000000002") }, field);
}

// Opens Receipting on the receipt of the long document: a new receipt of
// ACME with it the first time, the last receipt after.
TPORec* openReceipt(QMdiArea& area, const std::function<void(TPORec& window)>& addDocument)
{
    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    window->Vendor->setFocus();
    if (window->Data().RH2.IsEmpty()) {
        gridkeys::Press(Qt::Key_F11);
        typeInto(window->Vendor, QStringLiteral("ACME"), Qt::Key_Return);
        addDocument(*window);
    } else {
        clickToolButton(*window->Tools, "Last");
    }
    return window;
}

std::vector<LineGrid> lineGrids()
{
    return {
        { "Enter Orders", "origqtyordered", [] { storeOrders(false); },
            [](QMdiArea& area, ScriptedDialogService&, const Edit& edit) {
                auto* window = qobject_cast<TPOEntry*>(OpenPOEntry(area));
                typeInto(window->PONumber, QStringLiteral("000002"), Qt::Key_Return);
                standOnLine(*window->PODetailGrid, *window->PONumber);
                edit(*window->PODetailGrid, nullptr);
                window->FinishClick();
            },
            [] { return orderLines("origqtyordered"); } },
        { "Enter Change Orders", "qtythistran", [] { storeOrders(true); },
            [](QMdiArea& area, ScriptedDialogService& script, const Edit& edit) {
                script.answerEvery(QStringLiteral("There are no Change Orders for this PO"), DialogButton::Yes);
                auto* window = new TPOVar(&area);
                ShowMdiChild(area, window);
                window->Data().WindowActive = true;
                typeInto(window->POLst, QStringLiteral("000002"), Qt::Key_Tab);
                window->ShowLineColumn(QStringLiteral("qtythistran"));
                standOnLine(*window->PODetGrid, *window->POLst);
                edit(*window->PODetGrid, nullptr);
                window->FinishClick();
            },
            [] { return orderLines("qtythistran"); } },
        { "Receipting", "qtythistran", [] { storeOrders(true); },
            [](QMdiArea& area, ScriptedDialogService& script, const Edit& edit) {
                script.answerEvery(QStringLiteral("Backorder?"), DialogButton::Yes);
                TPORec* window = openReceipt(area, [](TPORec& receipt) {
                    typeInto(receipt.OrderBox, QStringLiteral("000002"), Qt::Key_Return);
                });
                standOnLine(*window->PODetailGrid, *window->Vendor);
                clickToolButton(*window->Tools, "Open/Close Express Receipt Window");
                edit(*window->ExpressGrid, window->PODetailGrid);
                window->FinishClick();
            },
            [] { return orderLines("qtythistran"); }, true },
        { "Receipting's credit panel", "credqty",
            [] {
                int lineNo = 0;
                storeBoth("RA0000000001", "RA0000000002",
                    [&lineNo](const QString& number, int lines) { storeReturn(number, lines, lineNo); });
            },
            [](QMdiArea& area, ScriptedDialogService&, const Edit& edit) {
                TPORec* window = openReceipt(area, [](TPORec& receipt) {
                    ASSERT_TRUE(receipt.Data().Documents().AddReturn(QStringLiteral("RA0000000002")));
                });
                ASSERT_EQ(window->LinePanels->currentWidget(), static_cast<QWidget*>(window->ReturnPanel));
                standOnLine(*window->RADetailGrid, *window->Vendor);
                clickToolButton(*window->Tools, "Open/Close Express Receipt Window");
                edit(*window->RAExpressGrid, window->RADetailGrid);
                window->FinishClick();
            },
            [] { return returnLines("credqty"); }, true },
        { "AP Invoices", "qtyreceived",
            [] {
                storeBoth("A-1", "A-2", [](const QString& number, int lines) {
                    const QString vendor = FormatVendor(QStringLiteral("ACME"));
                    appendStored("apinhead", { { "invoiceno", number }, { "supplier", vendor } });
                    for (int line = 1; line <= lines; ++line)
                        appendStored("apintrans",
                            { { "invoicelineno", NextInvLineNo(*QZDM) }, { "invoiceno", number },
                                { "supplier", vendor },
                                { "glaccount", FormatGLAccount(QStringLiteral("01-10-55000.00")) },
                                { "description", QStringLiteral("Line %1").arg(line) }, { "qtyreceived", 10 },
                                { "rate", 2 }, { "valuereceived", 20 } });
                });
            },
            [](QMdiArea& area, ScriptedDialogService&, const Edit& edit) {
                auto* window = new TAPInv(&area);
                ShowMdiChild(area, window);
                clickToolButton(*window->Tools, "Last");
                clickToolButton(*window->Tools, "Invoice");
                standOnLine(*window->InvoiceGrid, *window->Description);
                edit(*window->InvoiceGrid, nullptr);
                window->FinishClick();
            },
            [] {
                return storedValues("apintrans", QStringLiteral("invoiceno;supplier"),
                    { QStringLiteral("A-2"), FormatVendor(QStringLiteral("ACME")) }, "qtyreceived");
            } },
        { "Requisition", "origqtyordered",
            [] {
                storeBoth("R1", "R2", [](const QString& number, int lines) {
                    appendStored("reqheader", { { "requisitionno", number }, { "postatus", 1 } });
                    for (int line = 1; line <= lines; ++line)
                        appendStored("reqdetail",
                            { { "requisitionno", number }, { "ReqRowNo", line }, { "Reqlineno", NextPOLineNo(*QZDM) },
                                { "linestatus", 1 }, { "Source", 3 }, { "LineError", 1 },
                                { "description", QStringLiteral("Line %1").arg(line) }, { "origqtyordered", 10 } });
                });
            },
            [](QMdiArea& area, ScriptedDialogService&, const Edit& edit) {
                auto* window = qobject_cast<TRequisition*>(OpenRequisition(area));
                window->RunDialog = [](QDialog&) { return int(QDialog::Rejected); };
                typeInto(window->ReqLst, QStringLiteral("R2"), Qt::Key_Return);
                standOnLine(*window->ReqGrid, *window->ReqLst);
                edit(*window->ReqGrid, nullptr);
                window->FinishClick();
            },
            [] {
                return storedValues(
                    "reqdetail", QStringLiteral("requisitionno;ReqRowNo"), { QStringLiteral("R2") }, "origqtyordered");
            } },
        { "Return Authority", "quantity",
            [] {
                int lineNo = 0;
                storeBoth("RA0000000001", "RA0000000002", [&lineNo](const QString& number, int lines) {
                    appendStored("raheader",
                        { { "ranumber", number }, { "vendor", FormatVendor(QStringLiteral("ACME")) }, { "status", 1 } });
                    // Return type 1, the sample's first.
                    for (int line = 1; line <= lines; ++line)
                        appendStored("radetail",
                            { { "ralineno", ++lineNo }, { "ranumber", number },
                                { "description", QStringLiteral("Line %1").arg(line) }, { "quantity", 10 },
                                { "racode", 1 } });
                });
            },
            [](QMdiArea& area, ScriptedDialogService&, const Edit& edit) {
                auto* window = new TRAEntry(&area);
                ShowMdiChild(area, window);
                clickToolButton(*window->Tools, "Last");
                standOnLine(*window->LineGrid, *window->Job);
                edit(*window->LineGrid, nullptr);
                window->FinishClick();
            },
            [] {
                return storedValues(
                    "radetail", QStringLiteral("ranumber"), { QStringLiteral("RA0000000002") }, "quantity");
            } },
        { "Stock Issues", "quantity",
            [] {
                const QVariantMap line { { "issuedate", QDate(2026, 12, 16) },
                    { "job", FormatJob(QStringLiteral("24-1002")) },
                    { "costcode", FormatCostCode(QStringLiteral("03-30-100")) },
                    { "category", FormatCategory(QStringLiteral("MAT")) }, { "quantity", 1 } };
                storeStockBatch("icissuesbtch", "icissue", otherLines, line);
                storeStockBatch("icissuesbtch", "icissue", longLines, line);
            },
            [](QMdiArea& area, ScriptedDialogService&, const Edit& edit) {
                auto* control = new TIssuesCtrl(*QZDM, &area);
                ShowMdiChild(area, control);
                control->RunDialog = [&edit](QDialog& dialog) {
                    auto& entry = static_cast<TIssues&>(dialog);
                    entry.resize(1200, 500);
                    entry.show();
                    QApplication::processEvents();
                    standOnLine(*entry.IssuesGrid, *entry.FinishBtn);
                    edit(*entry.IssuesGrid, nullptr);
                    entry.FinishClick();
                    return int(QDialog::Accepted);
                };
                control->OpenClick();
                CloseMdiChild(*control);
            },
            [] { return lastBatchLines("icissuesbtch", "icissue", QStringLiteral("batch;counter")); } },
        { "Stock Transfers", "quantity",
            [] {
                const QVariantMap line { { "reclocation", QStringLiteral("SHOP") },
                    { "TfrDate", QDate(2026, 12, 16) }, { "unitcost", 1.85 }, { "conversionfactor", 1 },
                    { "quantity", 1 } };
                storeStockBatch("ictfrsbtch", "ictfrs", otherLines, line);
                storeStockBatch("ictfrsbtch", "ictfrs", longLines, line);
            },
            [](QMdiArea& area, ScriptedDialogService&, const Edit& edit) {
                auto* control = new TTfrsCtrl(&area);
                ShowMdiChild(area, control);
                control->OpenAction->trigger();
                auto* entry = shownWindow<TTransferEntry>();
                ASSERT_NE(entry, nullptr);
                // It opens beside the control window, lower than the area.
                MdiFrameOf(entry)->resize(1200, 400);
                standOnLine(*entry->Grid, *entry->DescriptionBox);
                edit(*entry->Grid, nullptr);
                entry->FinishAction->trigger();
                control->FinishAction->trigger();
            },
            [] { return lastBatchLines("ictfrsbtch", "ictfrs", QStringLiteral("batch")); } },
        { "Stock Receipts", "recqty",
            [] {
                const QVariantMap line { { "date", QDate(2026, 12, 16) }, { "recqty", 1 }, { "convfact", 1 },
                    { "stockqty", 1 }, { "unitprice", 1.85 }, { "amount", 1.85 } };
                storeStockBatch("icreceiptsbtch", "icrecpt", otherLines, line);
                storeStockBatch("icreceiptsbtch", "icrecpt", longLines, line);
            },
            [](QMdiArea& area, ScriptedDialogService&, const Edit& edit) {
                auto* control = new TICRecptCtrl(&area);
                ShowMdiChild(area, control);
                control->OpenAction->trigger();
                auto* entry = shownWindow<TICReceipts>();
                ASSERT_NE(entry, nullptr);
                MdiFrameOf(entry)->resize(1200, 400);
                standOnLine(*entry->Grid, *entry->DescriptionBox);
                edit(*entry->Grid, nullptr);
                entry->FinishAction->trigger();
                control->FinishAction->trigger();
            },
            [] { return lastBatchLines("icreceiptsbtch", "icrecpt", QStringLiteral("batch"), "recqty"); } },
        { "Enter Physical Counts", "stocktakecount",
            [] {
                // SHOP's items after MAIN's, SHOP prepared for its count.
                for (int item = 1; item <= longLines; ++item) {
                    const QString code = QStringLiteral("PART-%1").arg(item, 2, 10, QLatin1Char('0'));
                    appendStored("itmmastr", { { "itemcode", code }, { "itemdescription", code } });
                    appendStored("itemlocs", { { "itemcode", code }, { "location", QStringLiteral("SHOP") } });
                }
                inventory::PrepareLocation(*QZDM, QStringLiteral("SHOP"));
            },
            [](QMdiArea& area, ScriptedDialogService&, const Edit& edit) {
                auto* window = new TStockCount(*QZDM, &area);
                ShowMdiChild(area, window);
                // SHOP chosen from the location list by its keys; then,
                // on a line further down, the clerk types it again into the
                // box and goes to the grid with the mouse.
                window->LocLst->setFocus();
                for (int step = 0; step < 10 && window->LocLst->currentText() != QLatin1String("SHOP"); ++step)
                    gridkeys::Press(Qt::Key_Down);
                ASSERT_EQ(window->LocLst->currentText(), QStringLiteral("SHOP"));
                standOnLine(*window->STGrid, *window->LocLst);
                window->LocLst->lineEdit()->selectAll();
                gridkeys::Type(QStringLiteral("SHOP"));
                edit(*window->STGrid, nullptr);
                window->FinishAction->trigger();
            },
            [] {
                return storedValues("itemlocs", QStringLiteral("location;itemcode"), { QStringLiteral("SHOP") },
                    "stocktakecount");
            } },
    };
}

// One notch of the mouse wheel over the rows (down, or right for a wheel
// turned sideways).
void wheel(QTableView& view, QPoint angle)
{
    const QPointF at(view.viewport()->rect().center());
    QWheelEvent turn(
        at, view.viewport()->mapToGlobal(at), {}, angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &turn);
    // The rows are drawn where the wheel turned them, as the clerk sees them.
    QApplication::processEvents();
}

// The wheel turned sideways until the whole of column shows, as a clerk
// brings a column of a wide grid into view.
void wheelToColumn(QTableView& view, int column)
{
    for (int notch = 0; notch < 20; ++notch) {
        const int left = view.columnViewportPosition(column);
        if (left >= 0 && left + view.columnWidth(column) <= view.viewport()->width())
            return;
        wheel(view, { left < 0 ? 120 : -120, 0 });
    }
}

// The child window frame widget lies in.
QMdiSubWindow* frameOf(QWidget& widget)
{
    for (QWidget* w = &widget; w != nullptr; w = w->parentWidget())
        if (auto* frame = qobject_cast<QMdiSubWindow*>(w))
            return frame;
    return nullptr;
}

// Where a panel's lines are read at the end of the document: the window as
// wide as the area (no grid wider than its part of it), narrower than its
// line grid's columns, or maximised and restored; then the line grid scrolled
// to its end, as the clerk drags its scroll bar down.
void placeForTheEnd(const std::string& visit, QMdiArea& area, TDBGrid& lines)
{
    QMdiSubWindow* frame = frameOf(lines);
    ASSERT_NE(frame, nullptr);
    if (visit == "end, restored") {
        frame->showMaximized();
        QApplication::processEvents();
        frame->showNormal();
    } else {
        frame->resize(visit == "end, wide grid" ? 700 : area.viewport()->width(), frame->height());
    }
    QApplication::processEvents();
    QTableView& view = lines.View();
    if (visit == "end") {
        // The line grid as wide as its columns, the panel beside it taking the rest.
        auto* panels = qobject_cast<QSplitter*>(lines.parentWidget());
        ASSERT_NE(panels, nullptr);
        const int whole = view.horizontalHeader()->length() + view.verticalHeader()->width()
            + view.verticalScrollBar()->sizeHint().width() + 2 * view.frameWidth() + 2;
        const QList<int> sizes = panels->sizes();
        panels->setSizes({ whole, sizes.value(0) + sizes.value(1) - whole });
        QApplication::processEvents();
    }
    QScrollBar* across = view.horizontalScrollBar();
    if (visit == "end, wide grid") {
        ASSERT_GT(across->maximum(), 0) << "the line grid is no wider than its window";
    }
    if (visit == "end") {
        ASSERT_EQ(across->maximum(), 0) << "the line grid is wider than its window";
    }
    QScrollBar* down = view.verticalScrollBar();
    down->setValue(down->maximum());
    QApplication::processEvents();
}

// The lines scrolled to their end at the window's size: a grid scrolled by
// whole rows stops with its last row at the foot, and the top row stands
// partly under the column titles. Where the rows happen to fill the grid
// exactly, the window is made half a row lower.
void scrollToTheEnd(TDBGrid& lines)
{
    QTableView& view = lines.View();
    const auto toTheEnd = [&view] {
        QScrollBar* down = view.verticalScrollBar();
        down->setValue(down->maximum());
        QApplication::processEvents();
    };
    toTheEnd();
    if (view.rowViewportPosition(view.rowAt(0)) == 0) {
        QWidget* outer = frameOf(lines);
        if (outer == nullptr)
            outer = lines.window();
        outer->resize(outer->width(), outer->height() - view.verticalHeader()->defaultSectionSize() / 2);
        QApplication::processEvents();
        toTheEnd();
    }
}

}

TEST(LineGridClicks, TheFirstEditGoesIntoTheLineClicked)
{
    for (const LineGrid& lineGrid : lineGrids()) {
        SCOPED_TRACE(lineGrid.name);
        ScriptedDialogService script;
        DialogServiceInstallation installation { script };
        OrderEntryCompany company;
        QMdiArea area;
        area.resize(1300, 800);
        area.show();
        QApplication::setActiveWindow(&area);
        lineGrid.store();
        // Right after loading, after the wheel turned the rows, after
        // reopening and at the end of the lines, the top row partly hidden.
        // For a panel: at the end of the lines too, with and without a line
        // grid wider than its window, and after Maximize and Restore.
        std::vector<std::string> visits { "loaded", "scrolled", "reopened", "at the end, top row cut" };
        if (lineGrid.panel)
            visits.insert(visits.end(), { "end", "end, wide grid", "end, restored" });
        for (const std::string& visit : visits) {
            SCOPED_TRACE(visit);
            QStringList expected;
            bool edited = false;
            lineGrid.visit(area, script, [&](TDBGrid& grid, TDBGrid* beside) {
                // The window is drawn before the clerk reaches for it.
                QApplication::processEvents();
                ASSERT_EQ(grid.Model().CurrentRow(), standingRow);
                ASSERT_FALSE(grid.View().hasFocus());
                QTableView& view = grid.View();
                expected = lineGrid.stored();
                ASSERT_EQ(grid.Model().rowCount(), expected.size());
                ASSERT_GE(expected.size(), longLines);
                const int lastShown = view.rowAt(view.viewport()->height() - 1);
                ASSERT_GE(lastShown, 2) << "a few lines show";
                ASSERT_LT(lastShown, expected.size() - 1) << "every line shows";
                const QString field = QLatin1String(lineGrid.field);
                const bool atTheEnd = visit.starts_with("end");
                if (atTheEnd)
                    placeForTheEnd(visit, area, *beside);
                wheelToColumn(view, grid.Model().ColumnOf(field));
                // A line shown whole other than the standing one: the last
                // one shown, after reopening the first.
                int row = visit == "reopened" ? view.rowAt(1) : lastShown - 1;
                if (row == standingRow)
                    ++row;
                if (visit == "scrolled") {
                    for (int notch = 0; notch < 3; ++notch)
                        wheel(view, { 0, -120 });
                    row = view.rowAt(view.viewport()->height() / 2);
                    ASSERT_GT(row, 2);
                }
                if (atTheEnd) {
                    const QTableView& lines = beside->View();
                    const int last = int(expected.size()) - 1;
                    ASSERT_LE(lines.rowViewportPosition(last) + lines.rowHeight(last), lines.viewport()->height())
                        << "the line grid does not show its last line";
                    row = last - 1;
                }
                // The top row, partly hidden, clicked where it shows.
                const bool topCut = visit == "at the end, top row cut";
                if (topCut) {
                    scrollToTheEnd(beside != nullptr ? *beside : grid);
                    row = view.rowAt(0);
                    ASSERT_LT(view.rowViewportPosition(row), 0) << "the top row shows whole";
                    ASSERT_GT(view.rowViewportPosition(row) + view.rowHeight(row), 0);
                    ASSERT_EQ(view.rowAt(view.viewport()->height() - 1), int(expected.size()) - 1)
                        << "the last line does not show";
                }
                // A panel shows the lines beside it, level with them: its
                // row is the line the clerk reads across.
                if (beside != nullptr) {
                    const int top = view.rowAt(1);
                    ASSERT_EQ(top, beside->View().rowAt(1)) << "the panel shows other lines";
                    const auto height = [top](QTableView& shown) {
                        return shown.viewport()->mapToGlobal(QPoint(0, shown.rowViewportPosition(top))).y();
                    };
                    ASSERT_EQ(height(view), height(beside->View())) << "the panel's rows are not level";
                    // The line beside the panel's row clicked is that row's line.
                    QTableView& lines = beside->View();
                    const QPoint middle = view.viewport()->mapToGlobal(
                        QPoint(1, view.rowViewportPosition(row) + view.rowHeight(row) / 2));
                    ASSERT_EQ(lines.rowAt(lines.viewport()->mapFromGlobal(middle).y()), row)
                        << "the panel's row stands beside another line";
                }
                CaptureForReview(area,
                    QStringLiteral("line-grid-%1-%2")
                        .arg(QString::fromLatin1(lineGrid.name).replace(QLatin1Char(' '), QLatin1Char('-')),
                            QString::fromStdString(visit)));
                if (topCut) {
                    const int column = grid.Model().ColumnOf(field);
                    const QPoint shown(view.columnViewportPosition(column) + view.columnWidth(column) / 2,
                        (view.rowViewportPosition(row) + view.rowHeight(row)) / 2);
                    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, shown);
                    QApplication::processEvents();
                } else {
                    gridkeys::Click(grid, row, field);
                }
                ASSERT_TRUE(view.hasFocus());
                EXPECT_EQ(grid.Model().CurrentRow(), row);
                gridkeys::Type(QStringLiteral("7"));
                gridkeys::Press(Qt::Key_Down);
                expected[row] = QStringLiteral("7");
                edited = true;
            });
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(edited);
            EXPECT_EQ(lineGrid.stored(), expected);
        }
        EXPECT_EQ(script.failures(), QStringList());
    }
}
