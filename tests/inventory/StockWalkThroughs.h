#pragma once
// The stock walk-throughs of docs/guide/inventory.md on the sample company, driven through
// their windows as a user takes them, so the tests of each window and the
// walk that strings them together run the same steps. Each walk checks what
// holds whatever ran before it; the figures that depend on the stock met
// stay with the tests that call it.

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include <QApplication>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <gtest/gtest.h>

#include "inventory/PostingPreview.h"
#include "platform/report/PrinterService.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"

class TDataSet;
class TTfrsCtrl;
class TTransferEntry;

namespace stockwalks {

// The one row of file whose field holds value; empty when there is none or
// more than one.
QVariantMap OnlyRow(const char* file, const char* field, const QVariant& value);

// Money as the journals print it ("1,139.00").
QString Money(double value);

// The totals a posting journal prints for lines (cost, and with issueValues
// the issue value), the lines the posting will leave out not counted.
QStringList JournalTotals(const std::vector<inventory::LinePreview>& lines, bool issueValues);

// The report previewed last shows every one of totals.
void ExpectJournalTotals(const QStringList& totals);

// A line appended and typed field by field as the grid stores it.
void TypeLine(TDataSet& lines, std::initializer_list<std::pair<const char*, QVariant>> fields);

// The visible top-level window of class Window, nullptr when none is open.
template <typename Window> Window* OpenedWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget); window != nullptr && window->isVisible())
            return window;
    return nullptr;
}

// The sample company with the report module on its journal designs, a
// recording printer "Office" and scripted dialogs.
class StockWindowsFixture : public ::testing::Test {
protected:
    StockWindowsFixture();
    void TearDown() override;

    OrderEntryCompany company;
    ScriptedDialogService script;
    report::RecordingPrinterService printers { { "Office" }, "Office" };
    QObject owner;
    QString reportFolder;
};

// The guide's purchase receipt of 60 anchors into MAIN as its posting leaves
// the stock: valued 113.80 (108.00 with their shares of the receipt's
// freight), a FIFO layer beside the opening one (60 at 1.85), the stock at
// MAIN and the stock transaction of type 1, sent with the receipt ("T"), as
// receipts write it.
void ReceiveSampleAnchors();

// "Enter Stock Issues" (ic2): batch "24-1002 materials" with the cement and
// 70 anchors for job 24-1002 and 4 studs on work order WO-1001, a refused
// fourth line, the journal previewed (not enough to post), printed to a PDF
// file in reportFolder and posted. Returns the batch number.
int PostSampleIssues(ScriptedDialogService& script, const QString& reportFolder);

// "Enter Stock Transfers": batch "Shop restock" of 7 anchors from MAIN to SHOP
// (reference TR-1) and 2 to PROP (added here, another company's prefix),
// the shipping documents printed (not enough to post), the posting journal
// printed and posted. whileOpen runs while the entry window is open, its
// lines stored. Returns the batch number.
int PostSampleTransfers(ScriptedDialogService& script, report::RecordingPrinterService& printers,
    const std::function<void(TTfrsCtrl&, TTransferEntry&)>& whileOpen = {});

}
