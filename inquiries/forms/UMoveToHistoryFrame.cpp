/*
 * Gives the move dialogs their common window and their common order of steps. "&Start" leads to a
 * subclass's trial or move, which comes back through RunAsked for the question, the workstation
 * check, the run and the closing message. "&View Log" leads to the subclass's WriteJournal, which
 * can use WriteRunJournal to refuse or to write the file that is then opened. Whether something
 * moved and whether the log was asked for together decide if closing needs a question.
 */
#include "inquiries/forms/UMoveToHistoryFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/FolderSettings.h"
#include "data/UGFDM.h"
#include "data/forms/FormUtils.h"
#include "inquiries/HistoryMove.h"
#include "platform/core/Errors.h"
#include "platform/os/DesktopLauncher.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/ToolBar.h"
#include "reports/UCRPEDM.h"

namespace {

const QStringList historyFileFormats { QStringLiteral("CSV Text"), QStringLiteral("Tab Separated"),
    QStringLiteral("Plain Text"), QStringLiteral("Rich Text"), QStringLiteral("Excel 5"),
    QStringLiteral("Word Doc"), QStringLiteral("Lotus (WK3)"), QStringLiteral("HTML") };

}

TMoveToHistoryFrame::TMoveToHistoryFrame(
    const QString& caption, const QString& design, int helpContext, QWidget* parent)
    : QDialog(parent)
    , design_(design)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new TToolBar(this);
    SpeedButton1 = AddTextToolButton(*bar, QStringLiteral("&Close"));
    PrintSetup = AddTextToolButton(*bar, QStringLiteral("&Printer Setup"));
    Printjnl = AddTextToolButton(*bar, QStringLiteral("&View Log"));
    Starttfr = AddTextToolButton(*bar, QStringLiteral("&Start"));
    SpeedButton2 = AddTextToolButton(*bar, QStringLiteral("Help"));
    layout->addWidget(bar);

    auto* cutoff = new QHBoxLayout;
    cutoff->addWidget(new QLabel(QStringLiteral("Move Cutoff Date"), this));
    CutoffDate = new TDateEdit(QDate::currentDate(), this);
    CutoffDate->setCalendarPopup(true);
    cutoff->addWidget(CutoffDate);
    TrialRun = new QCheckBox(QStringLiteral("Trial Run"), this);
    cutoff->addWidget(TrialRun);
    cutoff->addStretch();
    layout->addLayout(cutoff);

    auto* printer = new QHBoxLayout;
    printer->addWidget(new QLabel(QStringLiteral("Printer"), this));
    PName = new QLabel(this);
    printer->addWidget(PName, 1);
    layout->addLayout(printer);
    auto* toFile = new QHBoxLayout;
    PrttoFile = new QCheckBox(QStringLiteral("Print to f&ile"), this);
    toFile->addWidget(PrttoFile);
    toFile->addWidget(new QLabel(QStringLiteral("File Format"), this));
    FileFmt = new QComboBox(this);
    FileFmt->addItems(historyFileFormats);
    FileFmt->setEnabled(false);
    toFile->addWidget(FileFmt, 1);
    layout->addLayout(toFile);
    pb = new QProgressBar(this);
    pb->setValue(0);
    layout->addWidget(pb);

    // Without the report module the printer name stays empty and the dialog still opens.
    if (CRPEDM != nullptr)
        PName->setText(CRPEDM->LoadReportPrinterDefaults(design_));

    // A file format can be chosen only while printing to a file is ticked.
    connect(PrttoFile, &QCheckBox::toggled, FileFmt, &QWidget::setEnabled);
    connect(SpeedButton1, &QToolButton::clicked, this, &QDialog::reject);
    connect(PrintSetup, &QToolButton::clicked, this, [this] { guarded([this] { PrinterSetupClick(); }); });
    connect(Printjnl, &QToolButton::clicked, this, [this] { guarded([this] { PrintjnlClick(); }); });
    connect(Starttfr, &QToolButton::clicked, this, [this] { guarded([this] { StarttfrClick(); }); });
    // The topic is captured by value because the click comes long after the constructor's
    // parameter is gone.
    connect(SpeedButton2, &QToolButton::clicked, this, [helpContext] { ShowHelpContext(helpContext); });
}

TMoveToHistoryFrame::~TMoveToHistoryFrame() = default;

void TMoveToHistoryFrame::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    // Set before the check, so a further show event, even one arriving while the warning is up,
    // does not ask again.
    shown_ = true;
    guarded([this] {
        // Nothing in the frame enables the button again, so the dialog has to be opened anew once
        // the others have left. Trial runs are held back too, as they start from the same button.
        if (!SingleUser())
            Starttfr->setEnabled(false);
    });
}

bool TMoveToHistoryFrame::SingleUser() const
{
    if (GFDM == nullptr || !OtherWorkstationsIn(*GFDM))
        return true;
    dialogs().warning(SingleUserRefusal());
    return false;
}

void TMoveToHistoryFrame::RunAsked(const QString& question, bool move, const std::function<QString()>& run)
{
    // The workstation check comes after the answer because someone may have come in while the
    // question stood open. A No ends the test early, so it brings no warning.
    if (!dialogs().confirmYesNo(question, MessageKind::Warning) || (move && !SingleUser()))
        return;
    QString message;
    {
        // The inner block ends the hourglass before the message box waits for the user.
        const HourglassCursor hourglass;
        message = run();
    }
    ResetProgress();
    dialogs().information(message);
}

QString TMoveToHistoryFrame::WriteRunJournal(bool listedNothing, bool hasRun, const QString& nothingText,
    const QString& fileName, const std::function<QStringList()>& lines)
{
    // Tested before hasRun, so when nothing is listed the subclass's own text is shown even if no
    // run has taken place.
    if (listedNothing) {
        dialogs().showMessage(nothingText);
        // The user has already been told; EAbort carries the refusal past PrintjnlClick, so that
        // no file is opened.
        throw EAbort();
    }
    if (!hasRun) {
        dialogs().showMessage(QStringLiteral("You must move the records to history before printing"));
        throw EAbort();
    }
    const QString path = QDir(DataFolder).filePath(fileName);
    // The lines are worked out only here, after both refusals have been passed.
    WriteJournalFile(path, lines());
    return path;
}

void TMoveToHistoryFrame::StarttfrClick()
{
    if (TrialRun->isChecked())
        PreProcess();
    else
        TransferToHistory();
}

void TMoveToHistoryFrame::PrintjnlClick()
{
    // Noted before the journal is written, so a refused or failed log also counts as asked for and
    // closing does not ask again.
    logAsked_ = true;
    // Stays outside the try block: a refusal or a write failure must not be reported as a viewer
    // that could not start.
    const QString path = WriteJournal();
    try {
        desktopLauncher().openDocument(path);
    } catch (const Exception&) {
        dialogs().showMessage(OpenFailureText() + u'"' + QFileInfo(path).fileName() + u'"');
    }
}

void TMoveToHistoryFrame::reject()
{
    // The Close button, Escape and the window's close box all arrive here, so one question covers
    // them. Returning without the base call keeps the dialog open.
    if (MovedAnything() && !logAsked_
        && !dialogs().confirmYesNo(QStringLiteral(
            "You cannot print the transfer journal once you close.\nAre you sure you want to close?")))
        return;
    QDialog::reject();
}

void TMoveToHistoryFrame::PrinterSetupClick()
{
    PName->setText(RequireReportModule().ReportPrinterSetup(design_));
}

void TMoveToHistoryFrame::StartProgress(int steps)
{
    // For 3 documents the range is 0 to 3, and the third StepProgress fills the bar.
    pb->setRange(0, steps);
    pb->setValue(0);
}

void TMoveToHistoryFrame::StepProgress() { pb->setValue(pb->value() + 1); }

void TMoveToHistoryFrame::ResetProgress() { pb->setValue(0); }
