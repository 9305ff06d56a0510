#pragma once
// TIssuesPJL ("Stock Issues Posting Journal"): the batch listing of the
// control window's batch (journal kind 14, parameter "Batch") printed or
// previewed, then the batch posted, reserved or unreserved through the
// control window. Only a print to the printer or a file lets the batch be
// posted; a preview does not, and the journal stays open for the print.

#include <functional>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class TIssuesCtrl;

class TIssuesPJL final : public QDialog {
    Q_OBJECT
public:
    explicit TIssuesPJL(TIssuesCtrl& control, QWidget* parent = nullptr);

    void PrintClick();
    void PreviewClick();
    void PrinterSetupClick();
    void CancelClick();
    void PostClick();
    void ReserveClick();

    QLabel* PrinterName = nullptr;
    QDateEdit* ReportDate = nullptr;
    QCheckBox* PrintToFile = nullptr;
    QComboBox* FileFormat = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* PreviewBtn = nullptr;
    QPushButton* PrinterSetupBtn = nullptr;
    QPushButton* PostBtn = nullptr;
    QPushButton* ReserveBtn = nullptr;

private:
    // kind 1 preview, 2 printer or file.
    void RunJournal(int kind);
    // Runs step and closes the journal unless step refused before it began
    // (returned false), so the print it asks for can still be made.
    void closeAfter(const std::function<bool()>& step);

    TIssuesCtrl& control_;
};
