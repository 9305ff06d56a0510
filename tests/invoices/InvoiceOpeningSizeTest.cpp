// The invoice window at its opening size, in the main window's opening
// size, on the sample company: whole captions and several lines.

#include "invoices/UApInvoice.h"

#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QTableView>

#include <gtest/gtest.h>

#include "platform/ui/DBGrid.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/CaptionFit.h"

namespace {

TEST(InvoiceOpeningSize, WholeCaptionsAndSeveralLines)
{
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
    area.resize(1024, 768);
    area.show();
    QApplication::setActiveWindow(&area);
    auto* window = new TAPInv(&area);
    ShowMdiChild(area, window);
    QApplication::processEvents();
    EXPECT_EQ(CutCaptions(*window), QStringList());
    EXPECT_EQ(RawGridTitles(*window), QStringList());
    const QTableView& lines = window->ReceiptGrid->View();
    EXPECT_GE(lines.viewport()->height(), 3 * lines.verticalHeader()->defaultSectionSize());
    EXPECT_EQ(script.failures(), QStringList());
}

}
