/*
 * Checks the preview window and the recording printer service on small reports built in memory, so
 * neither a report run nor a real printer is needed. The pages carry their number in their text,
 * which lets a search show which page it reached. Spies are attached before a window is shown and
 * count its signals, and page positions are read back as indexes from 0.
 */
#include "platform/report/window/ReportPreviewWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTreeWidget>

#include "platform/report/PrinterService.h"

using namespace report;

namespace {

RenderedReport pages(int count)
{
    RenderedReport report;
    report.title = "Posting Journal";
    // In points, 72 to the inch: 8.5 by 11 inches.
    report.pageSize = QSizeF(612, 792);
    for (int i = 0; i < count; ++i) {
        PageItem item;
        item.rect = QRectF(36, 36, 200, 12);
        item.lines = { QString("Page text %1").arg(i + 1) };
        item.lineHeight = 12;
        report.pages.push_back(RenderedPage { { item } });
    }
    return report;
}

}

TEST(ReportPreviewWindow, PagesZoomAndThePrintButtonAsAsked)
{
    auto* window = new ReportPreviewWindow(pages(3), false);
    QPointer<ReportPreviewWindow> guard(window);
    QSignalSpy closed(window, &ReportPreviewWindow::closed);
    QSignalSpy print(window, &ReportPreviewWindow::printRequested);
    window->show();
    EXPECT_EQ(window->windowTitle(), "Posting Journal - Preview");
    EXPECT_FALSE(window->hasPrintButton());
    EXPECT_EQ(window->pageCount(), 3);
    // A number outside the report goes to the nearest page: 5 gives index 2, the last of three,
    // and -1 gives 0.
    window->showPage(5);
    EXPECT_EQ(window->pageIndex(), 2);
    window->showPage(-1);
    EXPECT_EQ(window->pageIndex(), 0);

    const QSize normal = window->findChild<QScrollArea*>()->widget()->size();
    window->setZoomPercent(200);
    const QSize doubled = window->findChild<QScrollArea*>()->widget()->size();
    EXPECT_NEAR(doubled.width(), 2 * normal.width(), 2);
    EXPECT_EQ(normal.width(), 816); // 8.5 inches at 96 dots

    window->close();
    EXPECT_EQ(closed.count(), 1);
    // No event loop runs here, so the deletion posted by close() is delivered by hand; without
    // this the guard would still point to the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()); // it deletes itself

    EXPECT_EQ(print.count(), 0);

    ReportPreviewWindow printable(pages(1), true);
    QSignalSpy printed(&printable, &ReportPreviewWindow::printRequested);
    printable.show();
    EXPECT_TRUE(printable.hasPrintButton());
    printable.printAction()->trigger();
    EXPECT_EQ(printed.count(), 1);
}

TEST(RecordingPrinterService, JobsPrintTheirPageRange)
{
    RecordingPrinterService printers({ "Office", "Laser 2" }, "Office");
    // Constructing the service made it the one that report::printers() returns. The qualified name
    // is needed because the local variable hides the function.
    EXPECT_EQ(report::printers().defaultPrinter(), "Office");
    PrintJob job;
    job.printerName = "Laser 2";
    // Pages 2 to 9 of a four-page report are cut to 2, 3 and 4, hence a count of 3.
    job.fromPage = 2;
    job.toPage = 9;
    report::printers().print(pages(4), job);
    ASSERT_EQ(printers.jobs().size(), 1u);
    EXPECT_EQ(printers.jobs()[0].pageCount, 3);
    job.printerName = "Gone";
    EXPECT_THROW(report::printers().print(pages(1), job), std::exception);
}

TEST(ReportPreviewWindow, GroupTreeAndSearchFindTheirPages)
{
    RenderedReport report = pages(4);
    // Level, caption and page index: a level 1 mark goes under the level 0 mark before it, so Job
    // 100 gets two children and Job 200 none.
    report.groups = { { 0, "Job 100", 0 }, { 1, "ACME", 0 }, { 1, "GRANITE", 1 }, { 0, "Job 200", 3 } };
    ReportPreviewWindow window(report, false);
    // The window lives on the stack, so it must not delete itself when closed.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    QTreeWidget* tree = window.groupTree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_FALSE(tree->isHidden());
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    Q_EMIT tree->itemClicked(tree->topLevelItem(1), 0);
    EXPECT_EQ(window.pageIndex(), 3);
    Q_EMIT tree->itemClicked(tree->topLevelItem(0)->child(1), 0);
    EXPECT_EQ(window.pageIndex(), 1);

    EXPECT_TRUE(window.findText("page TEXT 3"));
    EXPECT_EQ(window.pageIndex(), 2);
    // A search starts after the current page: from index 2 it finds 3, and the next one wraps
    // round to 0. A search that fails leaves the page as it is.
    EXPECT_TRUE(window.findText("Page text"));
    EXPECT_EQ(window.pageIndex(), 3);
    EXPECT_TRUE(window.findText("Page text"));
    EXPECT_EQ(window.pageIndex(), 0);
    EXPECT_FALSE(window.findText("nowhere"));
    EXPECT_EQ(window.pageIndex(), 0);

    ReportPreviewWindow plain(pages(1), false);
    EXPECT_TRUE(plain.groupTree()->isHidden());
}
