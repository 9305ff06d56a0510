#pragma once
// "Print Requsition": prints the requisition shown in the requisition window,
// or its picking slip, through the report module to preview, printer or
// file, e-mail or fax. The selection is kept per user; in the Orders view
// only the requisition itself is printed.

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

// SYSJRNLS kinds of the two documents.
inline constexpr int RequisitionJournalKind = 26;
inline constexpr int PickingSlipJournalKind = 27;

class TReqPrintDialog final : public QDialog {
    Q_OBJECT
public:
    // requisitionNo: the requisition to print. Looks the selection's design
    // up and loads its printer defaults. Throws Exception without a report
    // module, EDatabaseError when SYSJRNLS cannot be read.
    TReqPrintDialog(QWidget* owner, const QString& requisitionNo);

    // The buttons, callable without clicking; the dialog stays open after
    // each output.
    void FormTypeClick();
    void ChgSpecClick();
    void PrtSetupClick();
    void PrtPreviewClick() { RunRequisitionReport(1); }
    void PrintBtnClick() { RunRequisitionReport(2); }
    void EmailBtnClick() { RunRequisitionReport(3); }
    void FaxBtClick() { RunRequisitionReport(4); }
    // 1 preview, 2 printer or file, 3 e-mail, 4 fax printer. A cancelled
    // chooser of the report path ends it quietly.
    void RunRequisitionReport(int kind);

    // The selection: 0 "Picking Slip", 1 "Requisition".
    int Selection() const;
    int SelectionJournalKind() const;

    // "Selection" and its two choices.
    QWidget* FormType = nullptr;
    QRadioButton* PickingSlip = nullptr;
    QRadioButton* Requisition = nullptr;
    QLabel* DesignName = nullptr;
    QLabel* PrinterName = nullptr;
    QCheckBox* ShowCompleted = nullptr;
    QCheckBox* PrttoFile = nullptr;
    QComboBox* FileTypes = nullptr;

private:
    void BuildControls();
    void LookUpDesign();
    QString OutputDesign(int kind) const;

    QString requisitionNo_;
    bool ordersView_ = false;
    QString chosenDesign_;
};

// The remembered selection (Software\Quorvel\POReqPrintSet, PORequ,
// PrintOption; 0 when none).
int LoadRequisitionPrintOption();
void SaveRequisitionPrintOption(int option);
