#pragma once
// TJobsDlg ("Job List"): the host jobs with a "Transfer" mark each, for the
// archive of stock transactions. The marks belong to the archive window that
// opens the dialog, so they survive a cancelled or a second opening; OK
// marks every selected row too and hands back the marked jobs.

#include <QDialog>
#include <QHash>
#include <QStringList>

class QTableWidget;
class QPushButton;

struct HostJobRow {
    QString job; // as the host keys it
    QString description;
    int status = 0; // 1 Unstarted, 2 Open, 3 Closed
};

class TJobsDlg final : public QDialog {
    Q_OBJECT
public:
    // marks: the archive window's "Transfer" marks by job code, read and
    // written by the dialog.
    TJobsDlg(const QList<HostJobRow>& jobs, QHash<QString, bool>& marks, QWidget* parent = nullptr);

    // OK: marks the selected rows, then gathers every marked job.
    void BitBtn1Click();
    // The current row's mark flipped (double click, space).
    void ToggleCurrent();
    const QStringList& ChosenJobs() const { return chosen_; }

    QTableWidget* Grid = nullptr;
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* CancelBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<QString, bool>& marks_;
    QStringList chosen_;
};

// "Unstarted", "Open", "Closed" for 1 to 3; blank for anything else.
QString JobStatusName(int status);
