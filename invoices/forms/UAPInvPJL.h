#pragma once
// TAPInvPJL ("AP Print Invoice"): the invoice shown in the invoice window
// printed, previewed or exported with the design of journal 9 ("Invoice
// Journal") or 28 (the company's own invoice report), the choice kept per
// user. Opened from the post dialog's "Print" and the invoice window's print
// button.

#include <QDialog>

#include "reports/JournalPrintControls.h"

class APInvData;
class QComboBox;

class TAPInvPJL final : public QDialog, public JournalPrintControls {
    Q_OBJECT
public:
    // Loads the remembered document's design and its printer. Throws
    // Exception without the report module.
    explicit TAPInvPJL(APInvData& data, QWidget* parent = nullptr);

    // A document chosen: its journal's design (a missing SYSJRNLS row keeps
    // the previous one), its printer, and the choice kept under "PrintOption".
    void DocumentChange(int choice);
    // "P&rint": to the printer, or to a file with "Print to f&ile"; closes.
    void PrintClick();
    // "&Preview": stays open.
    void PreviewClick();
    void PrinterSetupClick();

    QComboBox* DocumentSelection = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // kind 1 preview, 2 printer or file.
    void RunInvoiceReport(int kind);

    APInvData& data_;
};
