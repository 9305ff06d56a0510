#pragma once
// "Print Return Authority": runs a report design for one RA (report
// parameter "RANumber") to the preview, a printer or file, or e-mail. The
// designs offered are those of the company's RA menu group (POCTRL
// raformmenu); the company's RA format (journal design 25) comes first.

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

class TRAEntryPrintDialog final : public QDialog {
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
    void NewDesignClick();
    void PrinterSetupClick();
    void DesignChosen(const QString& design);
    // The chosen design, else the text of the design list.
    QString DesignToUse() const;
    // Runs the design: 1 preview, 2 printer or file, 3 e-mail.
    void RunRAReport(int kind);

    QComboBox* DesignList = nullptr;
    QDateEdit* ReportDate = nullptr;
    QLabel* PrinterName = nullptr;
    QCheckBox* PrintToFile = nullptr;
    QComboBox* FileTypes = nullptr;

private:
    QString ranumber_;
    QString chosenDesign_;
};
