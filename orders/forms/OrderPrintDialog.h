#pragma once
// The frame the print dialogs of an order and a return share (order entry's
// "Print Order", change-order entry's "Print PO Variation", return entry's
// "Print Return Authority"): a title line when given, "Report Date", the
// design list under its caption with the design's printer below, the
// print-to-file row and the buttons "New Design", "&Cancel", "P&rint",
// "&Preview", "Fax" (where documents are faxed), "Email" and "Printer
// &Setup", three to a row. F4 on the design list drops it down and
// "&Cancel" rejects the dialog; a design picked from the list or chosen by
// "New Design" is the one used. Each dialog connects the other buttons.

#include <QDialog>
#include <QString>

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
    QPushButton* FaxButton = nullptr; // none where documents are not faxed
    QPushButton* EmailButton = nullptr;
    QPushButton* PrinterSetupButton = nullptr;

    // Picking a design from the list: it is the one used, and its printer
    // defaults are loaded and shown.
    void DesignChosen(const QString& design);
    // "New Design": the design file the user chooses is the one used; a
    // cancelled choice leaves none chosen.
    void NewDesignClick();
    // The design chosen, else the text of the design list.
    QString DesignToUse() const;

protected:
    // Lays the controls out under the title line (none when title is empty),
    // the design list captioned designCaption.
    OrderPrintDialog(QWidget* owner, const QString& title,
        const QString& designCaption = QStringLiteral("Order Design "), bool faxes = true);
    // The report date is today whenever the dialog is shown.
    void showEvent(QShowEvent* event) override;

    // The design picked or chosen in this dialog; empty when none was.
    QString chosenDesign_;
};
