#pragma once
// TImportPOPrintJnl ("Import PO Print Audit"): the audit list of the orders
// an order import wrote since its dialog opened, with the design of journal
// 12, previewed, printed or printed to a file.

#include <QDialog>
#include <QStringList>

#include "reports/JournalPrintControls.h"

class TImportPOPrintJnl final : public QDialog, public JournalPrintControls {
    Q_OBJECT
public:
    // Throws Exception without the report module.
    TImportPOPrintJnl(const QStringList& orders, QWidget* parent = nullptr);

    // "P&rint": to the printer, or to a file with "Print to f&ile".
    void PrintClick();
    void PreviewClick();
    void PrinterSetupClick();

    // The report's selection: the orders, each quoted.
    static QString SelectionOf(const QStringList& orders);

private:
    // kind 1 preview, 2 printer or file.
    void runJournal(int kind);

    QStringList orders_;
};
