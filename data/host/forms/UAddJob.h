#pragma once
// "Add New Job": collects a new host job for the job validators of other
// screens (which put FormatJob of the new code into NewJobCode first) and
// appends it through the job-cost module. It closes with OK only when the job
// was added, so that no caller takes a failed add for a new job.

#include <QDialog>

#include <array>
#include <functional>

class QComboBox;
class QLineEdit;
class TKQJCDM;

// The job code the dialog shows (set by the caller before it opens).
extern QString NewJobCode;

class TAddJob final : public QDialog {
    Q_OBJECT
public:
    explicit TAddJob(TKQJCDM& jobCost, QWidget* parent = nullptr);

    // The OK button: "Description cannot be blank." keeps the dialog open;
    // otherwise the job is appended and the dialog closes with OK when that
    // worked and with Cancel when it failed (the module has told the user).
    void OKClick();

    QLineEdit* job = nullptr;
    QLineEdit* description = nullptr;
    QLineEdit* address1 = nullptr;
    QLineEdit* address2 = nullptr;
    QLineEdit* city = nullptr;
    QLineEdit* state = nullptr;
    QLineEdit* zip = nullptr;
    QLineEdit* sitePhone = nullptr;
    QLineEdit* faxPhone = nullptr;
    QLineEdit* miscPhone = nullptr;
    QLineEdit* projectManager = nullptr;
    std::array<QLineEdit*, 4> miscTitles{};
    QLineEdit* prefix = nullptr;
    QLineEdit* costAccount = nullptr;
    QComboBox* billingMethod = nullptr;
    QComboBox* billingLevel = nullptr;
    QComboBox* costAccountGroup = nullptr;

private:
    TKQJCDM& jobCost_;
};

// The job validators' add: "Add New Job" over the bridge's job-cost module
// (KQJCDM) with job preset, shown through runDialog; true when the job was
// added, false when it was not or there is no job-cost module.
bool AddJobThroughDialog(
    const QString& job, QWidget* parent, const std::function<int(QDialog& dialog)>& runDialog);
