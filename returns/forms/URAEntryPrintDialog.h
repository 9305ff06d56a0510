#pragma once
// "Print Return Authority": runs a report design for one RA (report
// parameter "RANumber") to the preview, a printer or file, or e-mail, in the
// frame the order print dialogs share (no fax). The designs offered are
// those of the company's RA menu group (POCTRL raformmenu); the company's RA
// format (journal design 25) comes first.

#include <QString>

#include "orders/forms/OrderPrintDialog.h"

class TRAEntryPrintDialog final : public OrderPrintDialog {
    Q_OBJECT
public:
    // ranumber: the entry window's current RA (empty for one not saved).
    // Throws EDatabaseError when a file cannot be read.
    TRAEntryPrintDialog(QWidget* owner, const QString& ranumber);

    // The buttons, callable without clicking. Print and Email close the
    // dialog after their output.
    void PreviewClick();
    void PrintClick();
    void EmailClick();
    void PrinterSetupClick();
    // Runs the design: 1 preview, 2 printer or file, 3 e-mail.
    void RunRAReport(int kind);

private:
    QString ranumber_;
};
