/*
 * Gathers a cutoff date, kinds of transaction and jobs into one set of options that serves both
 * the journal and the move. RunJournal turns it into the report's selection formula, StarttfrClick
 * hands it to the archive together with the job statuses. Both read the controls afresh, so the
 * journal matches a later move only while the choices stay unchanged. Create reads the host's jobs
 * before the window is built, and the report module is made only when printer setup or a journal
 * first needs it.
 */
#include "inventory/forms/UICArchive.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/forms/FormUtils.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "platform/db/FieldAccess.h"
#include "platform/core/Errors.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/ToolBar.h"
#include "reports/PrintToFileRow.h"
#include "reports/UCRPEDM.h"
#include "shell/ReportModuleSetup.h"

namespace {

const QString archiveDesign = QStringLiteral("IV Transfer to History.crs");

// The box starts unticked, as Qt leaves it, so the kinds added here are moved only when the user
// asks for them.
QCheckBox* addOption(QVBoxLayout& layout, QWidget* owner, const QString& caption)
{
    auto* box = new QCheckBox(caption, owner);
    layout.addWidget(box);
    return box;
}

}

TICArchive::TICArchive(TtbDatabase& database, QList<HostJobRow> jobs, QWidget* parent)
    : QDialog(parent)
    , database_(database)
    , jobs_(std::move(jobs))
{
    setWindowTitle(QStringLiteral("Move Transactions"));
    setObjectName(QStringLiteral("ICArchive"));
    // The statuses are filed under the upper-case job code, "a12" under "A12", so a lookup has to
    // use upper case as well. The parameter jobs has been moved from by now, which is why jobs_ is
    // walked.
    for (const HostJobRow& job : jobs_)
        statuses_.insert(job.job.toUpper(), job.status);
    // RangesClick looks at the dialog's result afterwards, so a replacement must end the dialog
    // with accept() for its choice to count.
    ShowJobsDialog = [](TJobsDlg& dialog) { dialog.exec(); };

    auto* layout = new QVBoxLayout(this);
    auto* bar = new TToolBar(this);
    QToolButton* cancel = AddTextToolButton(*bar, QStringLiteral("Cancel"));
    QToolButton* setup = AddTextToolButton(*bar, QStringLiteral("Printer &Setup"));
    PreviewBtn = AddTextToolButton(*bar, QStringLiteral("Pre&view"));
    Printjnl = AddTextToolButton(*bar, QStringLiteral("&Print"));
    Starttfr = AddTextToolButton(*bar, QStringLiteral("Start"));
    QToolButton* help = AddTextToolButton(*bar, QStringLiteral("&Help"));
    layout->addWidget(bar);

    auto* cutoff = new QHBoxLayout;
    cutoff->addWidget(new QLabel(QStringLiteral("Move Cutoff Date"), this));
    CutoffDate = new TDateEdit(QDate::currentDate(), this);
    CutoffDate->setCalendarPopup(true);
    cutoff->addWidget(CutoffDate);
    cutoff->addStretch();
    layout->addLayout(cutoff);

    auto* jobIssues = new QGroupBox(QStringLiteral("Job Issues"), this);
    auto* jobLayout = new QVBoxLayout(jobIssues);
    RangesLbl = new QLabel(QStringLiteral("No Jobs Selected"), jobIssues);
    Ranges = new QPushButton(QStringLiteral("Select Jobs"), jobIssues);
    ClosedJobs = new QCheckBox(QStringLiteral("Transfer only closed Jobs"), jobIssues);
    ClosedJobs->setChecked(true);
    jobLayout->addWidget(RangesLbl);
    jobLayout->addWidget(Ranges);
    jobLayout->addWidget(ClosedJobs);
    layout->addWidget(jobIssues);

    auto* others = new QGroupBox(QStringLiteral("Other Transactions"), this);
    auto* otherLayout = new QVBoxLayout(others);
    Otherissues = addOption(*otherLayout, others, QStringLiteral("Other Issues"));
    PhysicalAdjustments = addOption(*otherLayout, others, QStringLiteral("Physical Adjustments"));
    ItemTransfers = addOption(*otherLayout, others, QStringLiteral("Item Transfers"));
    ItemReceipts = addOption(*otherLayout, others, QStringLiteral("Item Receipts"));
    ItemSales = addOption(*otherLayout, others, QStringLiteral("Item Sales"));
    layout->addWidget(others);

    auto* printer = new QHBoxLayout;
    printer->addWidget(new QLabel(QStringLiteral("Printer"), this));
    PName = new QLabel(this);
    printer->addWidget(PName, 1);
    layout->addLayout(printer);
    const PrintToFileRow toFile = AddPrintToFileRow(*layout, this);
    PrttoFile = toFile.box;
    FileFmt = toFile.types;
    pb = new QProgressBar(this);
    pb->hide();
    layout->addWidget(pb);

    // Without the report module the printer name stays blank until Printer Setup creates the
    // module.
    if (CRPEDM != nullptr)
        PName->setText(CRPEDM->LoadReportPrinterDefaults(archiveDesign));

    connect(cancel, &QToolButton::clicked, this, &QDialog::reject);
    connect(setup, &QToolButton::clicked, this, [this] {
        guarded([this] {
            if (CRPEDM == nullptr)
                CreateReportModule(*window());
            PName->setText(CRPEDM->ReportPrinterSetup(archiveDesign));
        });
    });
    connect(PreviewBtn, &QToolButton::clicked, this, [this] { guarded([this] { RunJournal(1); }); });
    connect(Printjnl, &QToolButton::clicked, this, [this] { guarded([this] { RunJournal(2); }); });
    connect(Starttfr, &QToolButton::clicked, this, [this] { guarded([this] { StarttfrClick(); }); });
    connect(Ranges, &QPushButton::clicked, this, [this] { guarded([this] { RangesClick(); }); });
    connect(help, &QToolButton::clicked, this, [] { ShowHelpContext(7801); });
}

TICArchive* TICArchive::Create(TtbDatabase& database, QWidget* parent)
{
    QList<HostJobRow> jobs;
    // Without host Job Cost the list stays empty and the window still opens for the other kinds of
    // transaction.
    if (JCPresent && KQJCDM != nullptr) {
        TDataSet& hostJobs = KQJCDM->JOBS1;
        // The job table belongs to the host module, not to this window: it is opened if need be,
        // left open, and stands at its end after the walk.
        if (!hostJobs.Active())
            hostJobs.Open();
        for (hostJobs.First(); !hostJobs.Eof(); hostJobs.Next())
            jobs << HostJobRow { fieldaccess::text(hostJobs, "JOB"), fieldaccess::text(hostJobs, "JDESC"),
                fieldaccess::fieldOf(hostJobs, "JSTATUS").AsInteger() };
    }
    return new TICArchive(database, std::move(jobs), parent);
}

inventory::ArchiveOptions TICArchive::Options() const
{
    // Job issues have no check box of their own: they are described by the chosen jobs and the
    // closed-jobs switch, the other kinds by one box each.
    inventory::ArchiveOptions options;
    options.cutoff = CutoffDate->date();
    options.jobs = chosenJobs_;
    options.onlyClosedJobs = ClosedJobs->isChecked();
    options.otherIssues = Otherissues->isChecked();
    options.physicalAdjustments = PhysicalAdjustments->isChecked();
    options.itemTransfers = ItemTransfers->isChecked();
    options.itemReceipts = ItemReceipts->isChecked();
    options.itemSales = ItemSales->isChecked();
    return options;
}

void TICArchive::RangesClick()
{
    // Cleared before the dialog opens, so cancelling it leaves no jobs chosen rather than the
    // earlier choice.
    chosenJobs_.clear();
    TJobsDlg dialog(jobs_, marks_, this);
    ShowJobsDialog(dialog);
    if (dialog.result() == QDialog::Accepted)
        chosenJobs_ = dialog.ChosenJobs();
    RangesLbl->setText(
        chosenJobs_.isEmpty() ? QStringLiteral("No Jobs Selected") : QStringLiteral("***Jobs Selected***"));
}

void TICArchive::StarttfrClick()
{
    if (!dialogs().confirmOkCancel(QStringLiteral("This process will transfer transactions to history.")))
        return;
    inventory::TransactionArchive archive(database_);
    // The callbacks use this window's bar and are held by a local object, so they cannot outlive
    // the window. With 200 rows the bar runs from 0 to 200 and stands at a quarter after 50. With
    // 0 rows Qt shows a busy bar instead of a percentage.
    archive.RunStarted = [this](int rows) {
        pb->setRange(0, rows);
        pb->setValue(0);
        pb->show();
    };
    archive.RowWalked = [this] { pb->setValue(pb->value() + 1); };
    int moved = 0;
    try {
        // Lives inside the try block so that it is destroyed before either message appears, on
        // success as well as on failure.
        const HourglassCursor hourglass;
        moved = archive.Move(Options(), statuses_);
    } catch (const std::exception&) {
        // Whatever the exception says, the user gets the archive's own failure text. Returning
        // here skips accept(), so the choices remain for another attempt.
        pb->hide();
        dialogs().error(inventory::ArchiveFailureText());
        return;
    }
    pb->hide();
    dialogs().information(QString::number(moved) + QStringLiteral(" records were moved to history"));
    accept();
}

void TICArchive::RunJournal(int kind)
{
    // Worked out first, so that an empty choice stops before a report module is created or its
    // settings are touched. An empty selection formula would not narrow the report at all.
    const QString formula = inventory::ArchiveSelectionFormula(Options());
    if (formula.isEmpty()) {
        dialogs().error(QStringLiteral("Nothing Selected!"));
        return;
    }
    if (CRPEDM == nullptr)
        CreateReportModule(*window());
    // The report module is shared with the program's other reports, so design, file and formula
    // are set again for each run, and a mail recipient left by an earlier report is cleared.
    TCRPEDM& reports = *CRPEDM;
    reports.ReportDesignName = archiveDesign;
    reports.Crpe1.ReportName = reports.Settings.ReportFolder + archiveDesign;
    reports.Crpe1.SelectionFormula = formula;
    reports.EmailTo.clear();
    reports.RunReport(kind, FileFmt->currentIndex(), PrttoFile->isChecked(), true);
}
