#pragma once
// "Print Order": prints, previews, faxes or e-mails the order shown in order
// entry through a report design (orders/OrderPrintDesigns.h picks it), or
// writes it to a file of one of nine types. Unless the user may print
// uncommitted orders, an uncommitted order is committed (order entry's
// Commit) before it goes out, and goes out only once the commit stood.

#include <functional>

#include <QString>

#include "orders/forms/OrderPrintDialog.h"
#include "orders/OrderPrintDesigns.h"

class TDataSet;

class TPOEntryPrintDialog final : public OrderPrintDialog {
    Q_OBJECT
public:
    // header: order entry's POHEADER on the order; commitOrder: order
    // entry's Commit button. Fills the design list and the design as the
    // user's settings and the company's designs say and loads the design's
    // printer defaults. Throws EDatabaseError when a file cannot be read.
    TPOEntryPrintDialog(QWidget* owner, TDataSet& header, std::function<void()> commitOrder);

    // The buttons, callable without clicking. Print, Fax and Email close the
    // dialog after their output; a refused or cancelled commit leaves it open
    // with nothing sent.
    void PreviewClick();
    void PrintClick();
    void FaxClick();
    void EmailClick();
    void PrinterSetupClick();

    // The common check of Print, Fax and Email: false when the output must
    // not go on (limit, question answered Cancel, commit refused or rolled
    // back).
    bool CheckCommitBeforeOutput();
    // Runs the design for the order: 1 preview, 2 printer or file, 3 e-mail,
    // 4 fax printer, 5 fax service.
    void RunOrderReport(int kind);

private:
    void ConnectControls();
    QString OutputDesign(int kind) const;
    bool Committed() const;
    // Runs one output step; an engine's silent abort (a cancelled chooser)
    // ends it quietly.
    bool Output(int kind);

    TDataSet& header_;
    std::function<void()> commitOrder_;
    orders::UserPrintOptions user_;
};
