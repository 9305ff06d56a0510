#pragma once
// TICArchive ("Move Transactions"): moves old, sent stock transactions to
// history by kind (inventory/TransactionArchive.h holds the rules), with job
// issues limited to jobs chosen in TJobsDlg, and runs the journal of what
// would move.

#include <QDialog>
#include <QHash>
#include <QStringList>

#include "inventory/TransactionArchive.h"
#include "inventory/forms/UJobDLg.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class TtbDatabase;

class TICArchive final : public QDialog {
    Q_OBJECT
public:
    // jobs: the host jobs (empty without host Job Cost).
    TICArchive(TtbDatabase& database, QList<HostJobRow> jobs, QWidget* parent = nullptr);
    // The window on database with the host's jobs when host Job Cost is in
    // use.
    static TICArchive* Create(TtbDatabase& database, QWidget* parent);

    // "Select Jobs": empties the chosen jobs, shows the job list and takes
    // what it hands back.
    void RangesClick();
    // "Start": asks, then moves; a failure is shown and the window stays.
    void StarttfrClick();
    // The journal: 1 preview, 2 printer or file.
    void RunJournal(int kind);

    // The options as the window holds them.
    inventory::ArchiveOptions Options() const;
    const QStringList& ChosenJobs() const { return chosenJobs_; }
    // The dialog "Select Jobs" opens; tests replace it to answer it.
    std::function<void(TJobsDlg&)> ShowJobsDialog;

    QDateEdit* CutoffDate = nullptr;
    QLabel* RangesLbl = nullptr;
    QPushButton* Ranges = nullptr;
    QCheckBox* ClosedJobs = nullptr;
    QCheckBox* Otherissues = nullptr;
    QCheckBox* PhysicalAdjustments = nullptr;
    QCheckBox* ItemTransfers = nullptr;
    QCheckBox* ItemReceipts = nullptr;
    QCheckBox* ItemSales = nullptr;
    QLabel* PName = nullptr;
    QCheckBox* PrttoFile = nullptr;
    QComboBox* FileFmt = nullptr;
    QProgressBar* pb = nullptr;
    QToolButton* Starttfr = nullptr;
    QToolButton* PreviewBtn = nullptr;
    QToolButton* Printjnl = nullptr;

private:
    TtbDatabase& database_;
    QList<HostJobRow> jobs_;
    inventory::HostJobStatuses statuses_;
    QHash<QString, bool> marks_;
    QStringList chosenJobs_;
};
