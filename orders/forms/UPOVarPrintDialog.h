#pragma once
// "Print PO Variation": prints, previews, faxes or e-mails the change order
// shown in change-order entry through a report design (the change-order
// journal design, or one of the company's change-order menu group), or
// writes it to a file. An uncommitted change order is committed first (the
// window's Commit) and goes out only once that commit stood.

#include <functional>

#include <QString>

#include "orders/forms/OrderPrintDialog.h"
#include "orders/OrderPrintDesigns.h"
#include "orders/POVarData.h"

class TPOVarPrintDialog final : public OrderPrintDialog {
    Q_OBJECT
public:
    // data: the window's data, on the change order to print; commit: the
    // window's Commit button. Fills the design list from the company's
    // change-order (or subcontract) menu group, takes the "CO Format"
    // journal design and loads its printer defaults. Throws EDatabaseError
    // when a file cannot be read.
    TPOVarPrintDialog(QWidget* owner, POVarData& data, std::function<void()> commit);

    // The buttons, callable without clicking.
    void PreviewClick();
    // Throws Exception when the user's limit refuses the commit.
    void PrintClick();
    void FaxClick();
    void EmailClick();
    void PrinterSetupClick();

    // Runs the design for OutputKind (1 preview, 2 print or file, 3 e-mail,
    // 4 fax) with the parameters "PONumber" and "CONumber".
    void RunChangeOrderReport();
    // The report kind last asked for in this dialog during the program's run.
    static int OutputKind();

private:
    // The question and the commit before an output; false when the output
    // must not go on (Cancel, or the change order is still not committed).
    bool CommitBeforeOutput();
    // The limit of Fax and Email: false after the refusal was shown.
    bool WithinLimitForSending();
    // Runs the report for kind; a cancelled chooser ends it quietly (false).
    bool Output(int kind);

    POVarData& data_;
    std::function<void()> commit_;
    orders::UserPrintOptions user_;
};
