#pragma once
// TPOEntryCopyPO ("Copy PO"): names the order whose lines are copied and,
// optionally, a job and extra that replace those of the source's job lines.
// "&OK" runs the caller's copy (TPOEntry::CopyOrderLines) with the progress
// bar, then closes the dialog.

#include <functional>

#include <QDialog>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

class TPOEntryCopyPO final : public QDialog {
    Q_OBJECT
public:
    using CopyLines = std::function<void(
        const QString& job, const QString& extra, const std::function<void(int percent)>& progress)>;

    // Assumes the bridge's job-cost module when jobs are in use.
    TPOEntryCopyPO(const QString& sourceOrder, CopyLines copy, QWidget* parent = nullptr);

    // Leaving the job box: an empty text passes; a job the host does not
    // know shows "Job does not exist!" and keeps the user in the box;
    // otherwise the box shows the job's key form. Returns whether it passed.
    bool JobExit();
    // Leaving the extra box: an extra the chosen job lacks shows "Extra does
    // not exist." and keeps the user in the box.
    bool ExtraExit();
    // The job picker in place of the job box's list.
    void JobDropDown();
    // The chosen job's extras in the extra box's list.
    void ExtraDropDown();
    void OKClick();

    // Shows the job picker; tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

    QLabel* SourceOrder = nullptr;
    QComboBox* Job = nullptr;
    QComboBox* Extra = nullptr;
    QLabel* ExtraLabel = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* OKBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CopyLines copy_;
};
