#pragma once
// TReqCopy ("Copy Requisition"): asks where the lines of another requisition
// go (a job and extra replacing those of its job lines, both optional) and
// runs the copy of the requisition data module. The boxes' checks are the
// module's; the dialog only lays them out.

#include <functional>

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TRequDM;

class TReqCopy final : public QDialog {
    Q_OBJECT
public:
    TReqCopy(TRequDM& dm, const QString& source, QWidget* parent = nullptr);

    // Sets the labels from the host terms, empties the boxes, hides the
    // extra when extras are not in use and shows the source number.
    void FormShow();
    // Leaving the job box; whether the text was accepted.
    bool CopyJobLstExit();
    // Opening the extra list: the extras of the job in the job box.
    void CopyExtraLstDropDown();
    // Leaving the extra box; whether the text was accepted.
    bool CopyExtraLstExit();
    // "&OK": both boxes checked, then the copy; closes when it ran.
    void BitBtn1Click();

    // Shows the job picker; tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

    QLabel* SourceNo = nullptr;
    QLabel* JobLabel = nullptr;
    QLabel* ExtraLabel = nullptr;
    QLineEdit* CopyJobLst = nullptr;
    QPushButton* JobPicker = nullptr;
    QComboBox* CopyExtraLst = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* OkButton = nullptr;

private:
    TRequDM& dm_;
    QString source_;
};
