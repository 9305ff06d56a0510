#pragma once
// TImportPOPrintJnl ("Import PO Print Audit"): the audit list of the orders
// an order import wrote since its dialog opened, with the design of journal
// 12, previewed, printed or printed to a file.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

class TImportPOPrintJnl final : public QDialog {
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

    QLabel* PrinterName = nullptr;
    QDateEdit* ReportDate = nullptr;
    QCheckBox* PrintToFile = nullptr;
    QComboBox* FileFormat = nullptr;
    QPushButton* PreviewBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* PrinterSetupBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    // kind 1 preview, 2 printer or file.
    void runJournal(int kind);

    QStringList orders_;
};
