/*
 * Lays out and wires what the send windows share, prints their journal, and takes a finished send
 * on to the host's import. CreateSendWindow claims the posting flag before the window is made, and
 * the destructor releases it or hands it to a timer that outlives the window. A derived window
 * does its own send in PostClick; SaveAndImport then writes the file and goes on to StartImport.
 * Cancel and Post pass RefuseWhilePrinting first, whose EAbort ends the click before anything is
 * closed or posted.
 */
#include "hostexchange/forms/USendFrame.h"

#include <algorithm>
#include <utility>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/FolderSettings.h"
#include "data/JournalDesigns.h"
#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/forms/FormUtils.h"
#include "data/forms/UDestDlg.h"
#include "data/host/KQGlobals.h"
#include "hostexchange/ImportFiles.h"
#include "hostexchange/forms/UAutoImportDlg.h"
#include "platform/core/Errors.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ToolBar.h"
#include "reports/PrintToFileRow.h"
#include "reports/UCRPEDM.h"

TSendFrame::TSendFrame(const SendKind& kind, TGFDM& users, QWidget* parent)
    : QWidget(parent)
    , kind_(kind)
    , users_(users)
{
    setWindowTitle(kind.caption);
    // Closing must destroy the window, not just hide it, because the posting flag is let go in the
    // destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    OfferAutoImport = [this](const QStringList& lines, bool& dontShowAgain) {
        return ShowAutoImportOffer(this, lines, dontShowAgain);
    };
    auto* layout = new QVBoxLayout(this);
    auto* bar = new TToolBar(this);
    SpeedButton1 = AddTextToolButton(*bar, QStringLiteral("&Cancel"));
    PrintSetup = AddTextToolButton(*bar, QStringLiteral("Printer &Setup"));
    PreviewBtn = AddTextToolButton(*bar, QStringLiteral("Pre&view"));
    Printjnl = AddTextToolButton(*bar, QStringLiteral("&Print"));
    Post = AddTextToolButton(*bar, QStringLiteral("P&ost"));
    SpeedButton2 = AddTextToolButton(*bar, QStringLiteral("Help"));
    layout->addWidget(bar);

    // Added while still empty to hold its place; the derived constructor, whose body runs after
    // this one, fills it through OptionsLayout.
    options_ = new QVBoxLayout;
    layout->addLayout(options_);
    auto* destination = new QHBoxLayout;
    destination->addWidget(new QLabel(QStringLiteral("Destination"), this));
    ExpDestination = new QLineEdit(ExportFileFolder, this);
    // Disabled against typing, so the folder changes only through the picker; setText still works
    // on it and still fires textChanged.
    ExpDestination->setEnabled(false);
    // The whole folder shows, as far as the screen allows.
    const auto fitDestination = [this] {
        // The text's width plus 16, at most 900: a folder 300 pixels wide asks for 316, one of
        // 1000 is held at 900.
        ExpDestination->setMinimumWidth(std::min(
            ExpDestination->fontMetrics().horizontalAdvance(ExpDestination->text()) + 16, 900));
    };
    // Called once by hand, as the first text was set before textChanged was connected.
    fitDestination();
    connect(ExpDestination, &QLineEdit::textChanged, this, fitDestination);
    destination->addWidget(ExpDestination, 1);
    SpeedButton3 = new QToolButton(this);
    SpeedButton3->setText(QStringLiteral("..."));
    destination->addWidget(SpeedButton3);
    layout->addLayout(destination);
    FileLbl = new QLabel(QStringLiteral("Process"), this);
    layout->addWidget(FileLbl);
    Progress = new QProgressBar(this);
    Progress->setValue(0);
    layout->addWidget(Progress);

    auto* printer = new QHBoxLayout;
    printer->addWidget(new QLabel(QStringLiteral("Printer"), this));
    PName = new QLabel(this);
    printer->addWidget(PName, 1);
    layout->addLayout(printer);
    auto* toFileLayout = new QHBoxLayout;
    const PrintToFileRow toFile = AddPrintToFileRow(*toFileLayout, this);
    PrttoFile = toFile.box;
    FileFmt = toFile.types;
    layout->addLayout(toFileLayout);

    // Without either module the printer name stays empty. A blank journal design leaves the report
    // module's current design in place, and its printer is the one shown.
    if (CRPEDM != nullptr && GFDM != nullptr) {
        const QString design = JournalDesign(GFDM->sysjrnls, kind.journal).trimmed();
        if (!design.isEmpty())
            CRPEDM->ReportDesignName = design;
        PName->setText(CRPEDM->LoadReportPrinterDefaults(CRPEDM->ReportDesignName));
    }

    connect(SpeedButton1, &QToolButton::clicked, this, [this] {
        guarded([this] {
            RefuseWhilePrinting();
            CloseMdiChild(*this);
        });
    });
    connect(Post, &QToolButton::clicked, this, [this] {
        guarded([this] {
            RefuseWhilePrinting();
            PostClick();
        });
    });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { guarded([this] { DestinationClick(); }); });
    connect(PreviewBtn, &QToolButton::clicked, this, [this] {
        guarded([this] {
            // The hook runs first because RunJournal reads the report module's design name, which
            // the hook may change.
            BeforePreview();
            RunJournal(1);
        });
    });
    connect(Printjnl, &QToolButton::clicked, this, [this] {
        guarded([this] {
            BeforePrint();
            RunJournal(2);
        });
    });
    connect(PrintSetup, &QToolButton::clicked, this, [this] {
        guarded([this] {
            BeforePrinterSetup();
            PrinterSetupClick();
        });
    });
    // The lambda refers to the caller's SendKind itself, as kind_ does, so that object has to
    // outlive the window.
    connect(SpeedButton2, &QToolButton::clicked, this, [&kind] { ShowHelpContext(kind.helpContext); });
    BindFocusedHelp(*this, kind.windowHelpContext != 0 ? kind.windowHelpContext : kind.helpContext);
}

namespace {

// Keeps this session's claim of flag until busy() is false, then releases
// it. A company closed meanwhile took the session, and its claim, with it.
void KeepFlagWhile(TGFDM& users, int flag, std::function<bool()> busy)
{
    // Owned by the application and not by the window, which is being destroyed when this is
    // called.
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll,
        [poll, module = &users, flag, busy = std::move(busy), session = SessionUserName] {
            // Tested before module is used: once GFDM has changed, the pointer may no longer lead
            // to a live object.
            if (GFDM != module || SessionUserName != session) {
                poll->deleteLater();
                return;
            }
            // Stays false when busy() fails, so an import that cannot be looked at counts as
            // finished.
            bool running = false;
            guarded([&running, &busy] { running = busy(); });
            // A step of this session inside the workstation store (a
            // dialog shown in its transaction) is let finish first.
            if (running || module->GFDATA.InTransaction() || module->GFDATA.Reading())
                return;
            // The timer is given up before the release, which is therefore tried only once.
            poll->deleteLater();
            guarded([module, flag] { ReleasePostingFlag(*module, flag); });
        });
    poll->start(250);
}

}

// The derived window's members are already gone here, and keepFlagWhile_ may be called long
// afterwards by the timer, so it must not rely on the window. The steps are guarded because an
// exception leaving a destructor would end the program.
TSendFrame::~TSendFrame()
{
    // A flag whose import cannot be looked at is released: the next send
    // meets the same failure and says so.
    bool busy = false;
    if (keepFlagWhile_)
        guarded([this, &busy] { busy = keepFlagWhile_(); });
    guarded([this, busy] {
        if (busy)
            KeepFlagWhile(users_, kind_.postingFlag, std::move(keepFlagWhile_));
        else
            ReleasePostingFlag(users_, kind_.postingFlag);
    });
}

QString TSendFrame::Destination() const { return ExpDestination->text(); }

void TSendFrame::ShowStep(const QString& step) { FileLbl->setText(step); }

void TSendFrame::RefuseWhilePrinting() const
{
    if (TellWhileReportRuns())
        throw EAbort();
}

void TSendFrame::SaveAndImport(const QStringList& lines)
{
    // The file has to be in place before the host's import starts. Should saving fail, neither the
    // completion message nor the import follows, although the send is already committed.
    ImportFiles::Save(Destination(), kind_.fileName, lines);
    Progress->setValue(0);
    // A send with nothing new says so alone, when it starts no import. The
    // completion is said before the host's import starts: its windows
    // would stand over a message shown after it.
    if (!lines.isEmpty())
        dialogs().information(QStringLiteral("Update to accounting complete"));
    StartImport(!lines.isEmpty());
}

void TSendFrame::StartImport(bool hasLines, bool secondFile, const ImportLockMaker& lockImports)
{
    if (!hasLines) {
        dialogs().information(kind_.nothingSent);
    } else {
        try {
            TtbTable control(&QZDM->KQDATA);
            control.SetTableName(QStringLiteral("control"));
            OpenControl(control);
            StartHostImport(kind_, control,
                HostImportContext { HostSystemFolder, CompanyFolder, HostUserID, UserCredential, OfferAutoImport },
                secondFile, lockImports);
        } catch (const EAbort&) {
            // An EAbort goes on to the caller and is not shown as a warning.
            throw;
        } catch (const Exception& e) {
            dialogs().warning(e.message());
        }
    }
}

void TSendFrame::closeEvent(QCloseEvent* event)
{
    // Asks directly instead of calling RefuseWhilePrinting, since Qt does not support exceptions
    // thrown out of an event handler.
    if (TellWhileReportRuns()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TSendFrame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F3) {
        CloseMdiChild(*this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TSendFrame::DestinationClick()
{
    TDestDlg picker(this);
    picker.SetFolder(PickerStartFolder());
    // A cancelled picker leaves the folder as it was. A new text also widens the field through
    // textChanged and is what the next SaveAndImport writes to.
    if (picker.exec() == QDialog::Accepted)
        ExpDestination->setText(DestinationFolder);
}

void TSendFrame::RunJournal(int kind)
{
    TCRPEDM& module = RequireReportModule();
    // The module outlives this run, so a recipient left there by another report must not carry
    // over.
    module.EmailTo.clear();
    module.Crpe1.ReportName = module.Settings.ReportFolder + module.ReportDesignName;
    // Print to file counts only for kind 2: with the box ticked, a preview (kind 1) still passes
    // false.
    module.RunReport(kind, FileFmt->currentIndex(), kind == 2 && PrttoFile->isChecked(), true);
}

void TSendFrame::PrinterSetupClick()
{
    TCRPEDM& module = RequireReportModule();
    PName->setText(module.ReportPrinterSetup(module.ReportDesignName));
}

// The claim comes before make, so a refused window is never built. Once make returns, the window's
// destructor answers for the flag.
QWidget* CreateSendWindow(const SendKind& kind, TGFDM& users, const std::function<QWidget*()>& make)
{
    if (!ClaimPostingFlag(users, kind.postingFlag)) {
        dialogs().showMessage(PostingFlagRefusal(kind.postingFlag));
        throw EAbort();
    }
    try {
        return make();
    } catch (...) {
        // A window whose TSendFrame part was never completed runs no ~TSendFrame, so nothing else
        // would release the flag.
        ReleasePostingFlag(users, kind.postingFlag);
        throw;
    }
}
