/*
 * Imports stock issues from a text file, and prints an audit list of the batches it created. The
 * import dialog passes the path to import_, which calls back for progress, for the wait on the
 * file and, once the records are checked, for the user's consent. The batch numbers left in
 * import_.CreatedBatches decide whether Print is enabled and are handed to the audit dialog, which
 * turns them into the report's selection.
 */
#include "inventory/forms/UImportIssues.h"

#include <algorithm>
#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "data/FolderSettings.h"
#include "data/JournalDesigns.h"
#include "data/UGFDM.h"
#include "data/Uutils.h"
#include "platform/core/Errors.h"
#include "platform/report/FormulaText.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedButton.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/ProgressNow.h"
#include "reports/PrintToFileRow.h"
#include "reports/UCRPEDM.h"

namespace {

constexpr int importAuditJournalKind = 21;

}

TImportIssues::TImportIssues(TQZDM& module, QWidget* parent)
    : QDialog(parent)
    , import_(module)
{
    setObjectName(QStringLiteral("ImportIssues"));
    setWindowTitle(QStringLiteral("Import Issues"));
    setMinimumWidth(520);
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    FinishBtn = AddGuardedButton(*tools, this, QStringLiteral("&Finish"), "Finish", [this] { accept(); });
    ImportBtn = AddGuardedButton(*tools, this, QStringLiteral("&Import"), "Import", [this] { ImportClick(); });
    RejectsBtn = AddGuardedButton(*tools, this, QStringLiteral("&Rejects"), "Rejects", [this] { RejectsClick(); });
    PrintBtn = AddGuardedButton(*tools, this, QStringLiteral("&Print"), "Print", [this] { PrintClick(); });
    FormatBtn
        = AddGuardedButton(*tools, this, QStringLiteral("File Format"), "FileFormat", [this] { FileFormatClick(); });
    AddGuardedButton(*tools, this, QStringLiteral("?"), "Help", [] { ShowHelpContext(6400); });
    tools->addStretch();
    layout->addLayout(tools);
    // Stays off until an import has left batch numbers to print.
    PrintBtn->setEnabled(false);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Import File"), this));
    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    // Lets eventFilter below catch F4 in the file box.
    FileEdit->installEventFilter(this);
    fileRow->addWidget(FileEdit, 1);
    BrowseBtn = new QPushButton(QStringLiteral("..."), this);
    fileRow->addWidget(BrowseBtn);
    layout->addLayout(fileRow);
    Progress = new QProgressBar(this);
    layout->addWidget(Progress);

    connect(BrowseBtn, &QPushButton::clicked, this, [this] { guarded([this] { BrowseClick(); }); });
    auto* keys = new KeyPreview(this);
    keys->bind(Qt::Key_F3, [this] { accept(); }, KeyMoment::Release);
    keys->bind(Qt::Key_F1, [] { ShowHelpContext(6401); });
    // Both callbacks share one bar: while waiting it shows text of its own, which resetFormat
    // removes as soon as records are counted.
    import_.Progress = [this](int done, int total) {
        // The wait for the file is over.
        Progress->resetFormat();
        Progress->setMaximum(total);
        Progress->setValue(done);
    };
    import_.Waiting = [this](int waited, int longest) { ShowFileWaitNow(*Progress, waited, longest); };
}

bool TImportIssues::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FileEdit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4) {
        guarded([this] { BrowseClick(); });
        // Returning true uses the key up, so the edit box doesn't get it as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QString TImportIssues::FileFormatText()
{
    // Each IL sample fills fifteen places, and empty ones keep their commas. The first names job
    // 01001 with cost code 1010 and category m, leaving the equipment places empty; the second
    // names equipment BH1001 with cost code 10000 and leaves the four job places empty.
    return QStringLiteral(
        "Record I (batch header): I, Description, BatchDate, AccountingDate\n"
        "Record IL (issue line): IL, Location, ItemCode, Quantity, UnitOfMeasure, Description, ConversionFactor, "
        "EquipmentCode, EquipmentCostCode, Job, Extra, JobCostCode, Category, RequisitionNumber, IssueDate\n\n"
        "I,Test Import,01-01-01,01-01-01\n"
        "IL,STORE,0001,10,ea,1,1,,,01001,,1010,m,req1,02-02-01\n"
        "IL,STORE,0008,20,ea,1,1,BH1001,10000,,,,,req1,02-02-01");
}

void TImportIssues::FileFormatClick() { dialogs().showMessage(FileFormatText()); }

void TImportIssues::BrowseClick()
{
    FileRequest request;
    request.filter = QStringLiteral("Text Files|*.txt");
    request.startFolder = CompanyFolder;
    if (const std::optional<QString> chosen = dialogs().chooseOpenFile(request))
        FileEdit->setText(*chosen);
}

// Import calls the lambda below once the file is checked, and its answer decides whether the
// import goes on. The flag proceeded then tells the outcomes apart: an exception before consent is
// passed on, one after it is reported here, and a "no" ends without the finishing message.
void TImportIssues::ImportClick()
{
    const QString path = FileEdit->text().trimmed();
    if (path.isEmpty())
        return;
    bool proceeded = false;
    // Runs on every way out, including a rethrow, so no waiting text is left on the bar.
    const auto waitShownNoMore = qScopeGuard([this] { Progress->resetFormat(); });
    // Optional so that the hourglass can be dropped while the question is up and raised again
    // after a "yes".
    std::optional<HourglassCursor> busy(std::in_place);
    try {
        import_.Import(path, [&](const inventory::IssueImportCheck& checked) {
            busy.reset();
            // The count leaves out a header; a run of lines added to a batch
            // taken before has none.
            proceeded = dialogs().confirmYesNo(QStringLiteral("There are ")
                + QString::number(std::max(0, checked.accepted - 1))
                + QStringLiteral(" valid Issue records, ") + QString::number(checked.rejected)
                + QStringLiteral(" rejects and ") + QString::number(checked.skipped)
                + QStringLiteral(" skipped lines.  Do you wish to continue ?"));
            if (proceeded)
                busy.emplace();
            return proceeded;
        });
    } catch (const std::exception&) {
        busy.reset();
        // A refusal before the question (another workstation importing, a
        // file that cannot be read) is shown as it is.
        if (!proceeded)
            throw;
        PrintBtn->setEnabled(!import_.CreatedBatches.isEmpty());
        dialogs().error(QStringLiteral("An error occurred during importing.  No records were added."));
        return;
    }
    busy.reset();
    const QString& note = import_.ClosingNote;
    if (!proceeded) {
        // A file whose batches were in before is only removed: say so.
        if (!note.isEmpty())
            dialogs().showMessage(note);
        return;
    }
    PrintBtn->setEnabled(!import_.CreatedBatches.isEmpty());
    dialogs().showMessage(QStringLiteral("Finished importing records") + (note.isEmpty() ? QString() : u'\n' + note));
}

void TImportIssues::RejectsClick()
{
    // The reject files are looked for beside the import file named in the box, so changing the
    // path after an import changes where this looks.
    const QString folder = QFileInfo(FileEdit->text().trimmed()).absolutePath();
    QStringList files;
    for (const QString& name : { QStringLiteral("IREJECTS.TXT"), QStringLiteral("IREJECT1.TXT") })
        if (QFileInfo::exists(QDir(folder).filePath(name)))
            files << QDir(folder).filePath(name);
    // A single file opens without a message, and with none found nothing happens.
    if (files.size() == 2)
        dialogs().showMessage(QStringLiteral("Two reject files exist and both will be opened."));
    // The first file that can't be opened ends the loop.
    try {
        for (const QString& file : files)
            ShellExecuteFile(file, {}, folder);
    } catch (const Exception&) {
        dialogs().showMessage(QStringLiteral("Could not open Rejects File"));
    }
}

void TImportIssues::PrintClick()
{
    // RunDialog, when set, takes the place of exec, so a caller can handle the audit dialog
    // without a modal loop.
    TImportIssuePrintJnl audit(import_.CreatedBatches, this);
    if (RunDialog)
        RunDialog(audit);
    else
        audit.exec();
}

TImportIssuePrintJnl::TImportIssuePrintJnl(const QList<int>& batches, QWidget* parent)
    : QDialog(parent)
    , batches_(batches)
{
    setObjectName(QStringLiteral("ImportIssuePrintJnl"));
    setWindowTitle(QStringLiteral("Import Issue Print Audit"));
    TCRPEDM& module = RequireReportModule();
    auto* layout = new QVBoxLayout(this);
    const JournalPrintHead head = AddJournalPrintHead(*layout, this, QStringLiteral("Print Import Audit List"));
    PrinterName = head.printerName;
    PrintToFile = head.toFile.box;
    FileFormat = head.toFile.types;
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    auto* print = new QPushButton(QStringLiteral("P&rint"), this);
    auto* preview = new QPushButton(QStringLiteral("&Preview"), this);
    auto* setup = new QPushButton(QStringLiteral("Printer &Setup"), this);
    for (QPushButton* b : { cancel, print, preview, setup })
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(print, &QPushButton::clicked, this, [this] { guarded([this] { PrintClick(); }); });
    connect(preview, &QPushButton::clicked, this, [this] { guarded([this] { PreviewClick(); }); });
    connect(setup, &QPushButton::clicked, this, [this] { guarded([this] { PrinterSetupClick(); }); });
    // The design name is kept in design_ because the report module is shared and its own
    // ReportDesignName can be changed by other windows. GFDM must exist by now, as it is used
    // without a check.
    design_ = JournalDesign(GFDM->sysjrnls, importAuditJournalKind).trimmed();
    module.ReportDesignName = design_;
    PrinterName->setText(module.LoadReportPrinterDefaults(design_));
}

// Builds the condition that limits the report to these batches: for 12 and 13, the batchno field
// of icissuesbtch must be in a list of those two numbers.
QString TImportIssuePrintJnl::BatchSelection(const QList<int>& batches)
{
    QList<qint64> numbers;
    for (const int batch : batches)
        numbers << batch;
    return report::fieldReference(QStringLiteral("icissuesbtch"), QStringLiteral("batchno")) + QStringLiteral(" in ")
        + report::numberList(numbers);
}

// Kind 2 prints and kind 1 previews. Everything the report depends on is set anew for each run,
// since the module may hold values from another report.
void TImportIssuePrintJnl::RunAudit(int kind)
{
    TCRPEDM& module = RequireReportModule();
    module.ReportDesignName = design_;
    module.Crpe1.ReportName = module.Settings.ReportFolder + design_;
    module.Crpe1.SelectionFormula = BatchSelection(batches_);
    // Keeps recipients set for an earlier report from carrying over to this one.
    module.EmailTo.clear();
    // Output to a file is passed on only when printing; a preview ignores the ticked box.
    module.RunReport(kind, FileFormat->currentIndex(), kind == 2 && PrintToFile->isChecked(), true);
}

void TImportIssuePrintJnl::PrintClick() { RunAudit(2); }

void TImportIssuePrintJnl::PreviewClick() { RunAudit(1); }

void TImportIssuePrintJnl::PrinterSetupClick()
{
    // Shows the text the setup returns, so the dialog follows a change of printer.
    PrinterName->setText(RequireReportModule().ReportPrinterSetup(design_));
}
