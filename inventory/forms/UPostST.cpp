/*
 * Takes a clerk from choosing a location and date, through the variation journal, to the posting
 * of the count. The constructor reads the write-off account and the journal design, and showEvent
 * shuts off Post when that account is blank. PostClick passes its checks in a fixed order and
 * calls PostPhysicalCount last; a refusal before that call leaves the window open, while any
 * outcome of the call that it handles closes it. Print, Preview and Printer Setup share
 * ReportDesignName and the program-wide report module, which is created when one of them first
 * needs it.
 */
#include "inventory/forms/UPostST.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/JournalDesigns.h"
#include "data/PostingFlags.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "inventory/PhysicalPosting.h"
#include "inventory/PostingPreview.h"
#include "inventory/StockBatches.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/MdiWindows.h"
#include "reports/PrintToFileRow.h"
#include "reports/UCRPEDM.h"
#include "shell/ReportModuleSetup.h"

TPostSt::TPostSt(TQZDM& module, QWidget* parent)
    : QWidget(parent)
    , module_(module)
{
    setObjectName(QStringLiteral("PostSt"));
    setWindowTitle(QStringLiteral("Post Physical"));
    setAttribute(Qt::WA_DeleteOnClose);
    TtbTable control(&module.KQDATA);
    OpenTableOn(control, "control");
    // Read once: an account entered in the settings later takes effect when the window is opened
    // again.
    adjustmentAccount_ = fieldaccess::text(control, "adjustmentwriteoff").trimmed();
    // Without GFDM the design name stays empty until Preview sets one.
    if (GFDM != nullptr)
        ReportDesignName = JournalDesign(GFDM->sysjrnls, 18);

    Location = new QComboBox(this);
    Location->setObjectName(QStringLiteral("Location"));
    Location->setEditable(true);
    TtbTable locations(&module.KQDATA);
    OpenTableOn(locations, "location", "location");
    for (; !locations.Eof(); locations.Next())
        Location->addItem(fieldaccess::text(locations, "location").trimmed());
    // A combo box makes the first item added to it current. Clearing the text means no location is
    // posted just because it heads the list.
    Location->setCurrentText(QString());
    ACDate = new TDateEdit(QDate::currentDate(), this);
    ACDate->setObjectName(QStringLiteral("ACDate"));
    ACDate->setCalendarPopup(true);
    PName = new QLabel(this);
    PName->setObjectName(QStringLiteral("PName"));
    Progress = new QProgressBar(this);
    Progress->setValue(0);

    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    Print = new QPushButton(QStringLiteral("P&rint"), this);
    Preview = new QPushButton(QStringLiteral("Pre&view"), this);
    PrinterSetup = new QPushButton(QStringLiteral("Printer &Setup"), this);
    Post = new QPushButton(QStringLiteral("&Post"), this);
    Post->setObjectName(QStringLiteral("Post"));
    connect(cancel, &QPushButton::clicked, this, [this] { CloseMdiChild(*this); });
    connect(Print, &QPushButton::clicked, this, [this] { guarded([this] { RunJournal(2); }); });
    connect(Preview, &QPushButton::clicked, this, [this] { guarded([this] { PreviewClick(); }); });
    connect(PrinterSetup, &QPushButton::clicked, this, [this] { guarded([this] { PrinterSetupClick(); }); });
    connect(Post, &QPushButton::clicked, this, &TPostSt::PostClick);
    auto* tools = new QHBoxLayout;
    for (QPushButton* button : { cancel, Print, Preview, PrinterSetup, Post })
        tools->addWidget(button);
    tools->addStretch();
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Stock Location"), Location);
    fields->addRow(QStringLiteral("Accounting Date"), ACDate);
    fields->addRow(QStringLiteral("Printer"), PName);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(fields);
    const PrintToFileRow toFile = AddPrintToFileRow(*layout, this);
    PrintToFile = toFile.box;
    FileFormat = toFile.types;
    layout->addWidget(Progress);
    (new KeyPreview(this))
        ->bind(
            Qt::Key_F3, [this] { CloseMdiChild(*this); }, KeyMoment::Release);
    Location->installEventFilter(this);
    ACDate->installEventFilter(this);
    resize(460, 240);
}

void TPostSt::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Opening the window does not create the report module. If it does not exist yet, the printer
    // label stays blank until Printer Setup fills it.
    if (CRPEDM != nullptr)
        guarded([this] { PName->setText(CRPEDM->LoadReportPrinterDefaults(ReportDesignName)); });
    // showEvent can run more than once. The button stays disabled after the first time, so the
    // isEnabled test keeps the message from coming back. Printing and previewing remain possible.
    if (adjustmentAccount_.isEmpty() && Post->isEnabled()) {
        Post->setEnabled(false);
        dialogs().error(
            QStringLiteral("The Adjustment/Writeoff account has not been set in data folder settings. "
                           "Posting cannot proceed."));
    }
}

void TPostSt::PostClick()
{
    // A count another workstation has posted since is refused before the
    // clerk is asked about a report that no longer matters.
    try {
        inventory::RefuseCountTakenElsewhere(module_.KQDATA, Location->currentText());
    } catch (const inventory::BatchTakenElsewhere& taken) {
        dialogs().information(taken.message());
        return;
    }
    // The question is whether to cancel, so Yes leaves and No goes on to post.
    if (dialogs().confirmYesNo(
            QStringLiteral("You must print your physical variation report prior to posting.\n"
                           "After posting this information is no longer available.\n"
                           "Do you want to cancel posting."),
            MessageKind::Warning))
        return;
    // Everything the check and the posting need travels in run, which is filled completely before
    // either is called. The clerk's entries are read here, after the question has been answered.
    inventory::PhysicalPostingRun run;
    run.location = Location->currentText().trimmed();
    run.accountingDate = ACDate->date();
    run.adjustmentAccount = adjustmentAccount_;
    run.accountExists = inventory::HostGLAccountExists;
    run.progress = [this](int done, int total) {
        Progress->setMaximum(total);
        // Shows the step in hand as reached: with a total of 10, done 0 shows 1 and done 9 fills
        // the bar.
        Progress->setValue(done + 1);
    };
    try {
        // A refusal arrives as an exception whose text is meant for the clerk. The window stays
        // open, so the location or date can be corrected and Post pressed again.
        inventory::CheckPhysicalPosting(run);
    } catch (const Exception& refusal) {
        dialogs().information(refusal.message());
        return;
    }
    // Asked as late as possible, directly before the posting, because the flag can change while
    // the clerk is answering. Without GFDM there is no flag to wait for.
    if (GFDM != nullptr && PostingFlagSet(*GFDM, PostingFlag::SendInventoryCosts)) {
        dialogs().information(
            QStringLiteral("Posting to accounting is currently in progress. Please try again shortly."));
        return;
    }
    try {
        // Lives only in this try block, so it is gone before a handler or the success message
        // opens a dialog.
        HourglassCursor busy;
        inventory::PostPhysicalCount(module_, run);
    } catch (const inventory::BatchTakenElsewhere& taken) {
        // Here the same exception comes out of the posting itself, after the first check had let
        // the count through. That check leaves the window open; this one closes it.
        dialogs().information(taken.message());
        CloseMdiChild(*this);
        return;
    } catch (const std::exception& failure) {
        dialogs().error(QStringLiteral("An error occurred during physical count posting.\n")
            + QString::fromUtf8(failure.what()) + QStringLiteral("\nYour database has been rolled back."));
        CloseMdiChild(*this);
        return;
    }
    dialogs().information(QStringLiteral("Inventory has been updated."));
    Progress->setValue(0);
    CloseMdiChild(*this);
}

void TPostSt::RunJournal(int kind)
{
    // Must come before the reference below is bound, since that dereferences CRPEDM.
    if (CRPEDM == nullptr)
        CreateReportModule(*window());
    TCRPEDM& reports = *CRPEDM;
    reports.ReportDesignName = ReportDesignName;
    // The two parts are joined as they are, so ReportFolder has to bring its own trailing
    // separator.
    reports.Crpe1.ReportName = ReportFolder + ReportDesignName;
    reports.Crpe1.SetParameter(QStringLiteral("Location"), Location->currentText());
    // Built anew for each run from the text now in the box, the same text that goes into the
    // parameter.
    reports.Crpe1.ProgramTables = inventory::CountJournalTables(QZDM->KQDATA, Location->currentText());
    // The report module serves other reports too; recipients left from one of them would otherwise
    // still be set for this run.
    reports.EmailTo.clear();
    reports.RunReport(kind, FileFormat->currentIndex(), PrintToFile->isChecked(), true);
}

void TPostSt::PreviewClick()
{
    // Has to be set before RunJournal, which reads the member. Print and Printer Setup use this
    // name too from then on.
    ReportDesignName = QStringLiteral("IV Post Physical.crs");
    RunJournal(1);
}

void TPostSt::PrinterSetupClick()
{
    if (CRPEDM == nullptr)
        CreateReportModule(*window());
    PName->setText(CRPEDM->ReportPrinterSetup(ReportDesignName));
}

bool TPostSt::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4) {
        // F4 opens the list and the calendar, as in every other window.
        if (watched == Location) {
            Location->showPopup();
            return true;
        }
        if (watched == ACDate) {
            // The sent key passes through this filter as well. It is Down and not F4, so it goes
            // on to the date field and does not come back here in a loop.
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
            QCoreApplication::sendEvent(ACDate, &down);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TPostSt::closeEvent(QCloseEvent* event)
{
    // Accepting the event would delete the window, because of WA_DeleteOnClose, so it is kept
    // while a report is running.
    if (TellWhileReportRuns()) {
        event->ignore();
        return;
    }
    event->accept();
}
