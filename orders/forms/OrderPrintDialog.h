#pragma once
// The dialog the order print dialogs share (order entry's "Print Order" and
// change-order entry's "Print PO Variation"): the title line, "Report
// Date", "Order Design " with the design's printer below, the print-to-file
// row and the buttons "New Design", "&Cancel", "P&rint", "&Preview", "Fax",
// "Email" and "Printer &Setup". F4 on the design list drops it down and
// "&Cancel" rejects the dialog; each dialog connects the other buttons.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

class OrderPrintDialog : public QDialog {
    Q_OBJECT
public:
    QDateEdit* ReportDate = nullptr;
    QComboBox* DesignList = nullptr;
    QLabel* PrinterName = nullptr;
    QCheckBox* PrintToFile = nullptr;
    QComboBox* FileTypes = nullptr;
    QPushButton* NewDesignButton = nullptr;
    QPushButton* PrintButton = nullptr;
    QPushButton* PreviewButton = nullptr;
    QPushButton* FaxButton = nullptr;
    QPushButton* EmailButton = nullptr;
    QPushButton* PrinterSetupButton = nullptr;

protected:
    // Lays the controls out under the title line.
    OrderPrintDialog(QWidget* owner, const QString& title);
    // The report date is today whenever the dialog is shown.
    void showEvent(QShowEvent* event) override;
};
