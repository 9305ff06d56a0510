/*
 * Shows a list of jobs in a sortable table and lets the user mark those to transfer. The check
 * state of the first column holds the mark, and that cell also carries the job code, so a row
 * still identifies its job after sorting. Changes of a mark flow through the table's itemChanged
 * signal into marks_ at once, before OK or Cancel is pressed. OK then gathers the checked and the
 * selected rows into chosen_.
 */
#include "inventory/forms/UJobDLg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/host/HostCodeText.h"

namespace {

// The order must match the header labels and the column count of 4 given in the constructor.
enum JobColumn { TransferColumn, JobCodeColumn, JobDescriptionColumn, JobStatusColumn };

QTableWidgetItem* readOnlyCell(const QString& text)
{
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return cell;
}

}

// An unknown status gives an empty text, so its cell stays blank.
QString JobStatusName(int status)
{
    switch (status) {
    case 1:
        return QStringLiteral("Unstarted");
    case 2:
        return QStringLiteral("Open");
    case 3:
        return QStringLiteral("Closed");
    default:
        return {};
    }
}

TJobsDlg::TJobsDlg(const QList<HostJobRow>& jobs, QHash<QString, bool>& marks, QWidget* parent)
    : QDialog(parent)
    , marks_(marks)
{
    setWindowTitle(QStringLiteral("Job List"));
    setObjectName(QStringLiteral("JobsDlg"));
    auto* layout = new QVBoxLayout(this);
    Grid = new QTableWidget(int(jobs.size()), 4, this);
    Grid->setHorizontalHeaderLabels(
        { QStringLiteral("Transfer"), QStringLiteral("Job"), QStringLiteral("Description"), QStringLiteral("Status") });
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    for (int row = 0; row < jobs.size(); ++row) {
        const HostJobRow& job = jobs[row];
        auto* mark = readOnlyCell(QString());
        // A job without an entry in marks_ reads as false and starts unchecked.
        mark->setCheckState(marks_.value(job.job) ? Qt::Checked : Qt::Unchecked);
        // The raw code is kept here because the Job column shows the text made by JobText.
        mark->setData(Qt::UserRole, job.job);
        Grid->setItem(row, TransferColumn, mark);
        Grid->setItem(row, JobCodeColumn, readOnlyCell(JobText(job.job)));
        Grid->setItem(row, JobDescriptionColumn, readOnlyCell(job.description));
        Grid->setItem(row, JobStatusColumn, readOnlyCell(JobStatusName(job.status)));
    }
    // Sorting by a title sorts the cells' texts; the mark column sorts by its
    // check state.
    Grid->setSortingEnabled(true);
    // Sorting starts only after the rows are filled; with it on, setItem could move a row halfway
    // through and the remaining cells would land in another one.
    Grid->sortByColumn(JobCodeColumn, Qt::AscendingOrder);
    Grid->resizeColumnsToContents();
    Grid->installEventFilter(this);
    layout->addWidget(Grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setDefault(true);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, &TJobsDlg::BitBtn1Click);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this] { ToggleCurrent(); });
    // A click on the box itself changes the mark too.
    connect(Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* cell) {
        // Connected after the filling, so the initial check states are not written back as
        // changes.
        if (cell->column() == TransferColumn)
            marks_.insert(cell->data(Qt::UserRole).toString(), cell->checkState() == Qt::Checked);
    });
    setFixedSize(560, 420);
}

void TJobsDlg::ToggleCurrent()
{
    const int row = Grid->currentRow();
    // There is no current row, reported as -1, until a cell has become current.
    if (row < 0)
        return;
    QTableWidgetItem* mark = Grid->item(row, TransferColumn);
    mark->setCheckState(mark->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Selected rows count as marked: with job A checked and job B merely selected, both are chosen.
// Checking them first lets one pass collect everything, in the order the table is sorted.
void TJobsDlg::BitBtn1Click()
{
    for (const QModelIndex& index : Grid->selectionModel()->selectedRows())
        Grid->item(index.row(), TransferColumn)->setCheckState(Qt::Checked);
    chosen_.clear();
    for (int row = 0; row < Grid->rowCount(); ++row) {
        const QTableWidgetItem* mark = Grid->item(row, TransferColumn);
        if (mark->checkState() == Qt::Checked)
            chosen_ << mark->data(Qt::UserRole).toString();
    }
    accept();
}

// Space toggles the mark on release. The press is swallowed as well, so the table does not act on
// the key itself.
bool TJobsDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid && event->type() == QEvent::KeyRelease
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        ToggleCurrent();
        return true;
    }
    if (watched == Grid && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space)
        return true;
    return QDialog::eventFilter(watched, event);
}
