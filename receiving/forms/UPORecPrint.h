#pragma once
// TPORecPrint ("Print Receipt"): the receipt shown in the receipt window
// printed with the design of journal 7 ("Receipt Audit") or 8 ("Subcontract
// Claim "), to the preview, the printer or a file.

#include <QDialog>

class PORecData;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

class TPORecPrint final : public QDialog {
    Q_OBJECT
public:
    // Stores a receipt left in edit and looks up the remembered report's
    // design. Throws Exception without the report module.
    TPORecPrint(PORecData& data, QWidget* parent = nullptr);
    // "Print Receipt" of the receipt window: the receipt design
    // ("PO Order Receipt.crs") until a journal's design replaces it.
    static void UseReceiptDesign();

    // The report choice changed: its journal's design becomes the design;
    // "Subcontract Claim " without one says so and goes back to "Receipt Audit".
    void ReportChoiceChange(int choice);
    // "P&rint": to the printer, or to a file with "Print to f&ile"; closes.
    void PrintClick();
    // "&Preview": stays open.
    void PreviewClick();
    void PrinterSetupClick();
    // "Make Permenent": the report choice is remembered for the user.
    void MakePermanentClick();
    void PrintToFileClick(bool toFile);

    QComboBox* ReportChoice = nullptr;
    QLabel* PrinterName = nullptr;
    QDateEdit* ReportDate = nullptr;
    QCheckBox* PrintToFile = nullptr;
    QComboBox* FileFormat = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* PreviewBtn = nullptr;
    QPushButton* PrinterSetupBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

private:
    // kind 1 preview, 2 printer or file.
    void RunReceiptReport(int kind);

    PORecData& data_;
};
