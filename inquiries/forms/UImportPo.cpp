/*
 * Takes an order file through check, question, write, completion marks, optional commit and
 * removal, in that order, with one CsvOrderImport object carrying the results from step to step.
 * The write starts only after the user's Yes, and a newly imported file is removed only once its
 * write has returned. The orders of all runs gather in written_, which the audit list prints;
 * lastFolder_ remembers where the last confirmed run worked, for opening its reject files.
 */
#include "inquiries/forms/UImportPo.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

#include "data/FolderSettings.h"
#include "data/Uutils.h"
#include "inquiries/CsvOrderImport.h"
#include "inquiries/ImportedOrderCommit.h"
#include "inquiries/forms/OrderImportControls.h"
#include "inquiries/forms/UImportPOPrintJnl.h"
#include "platform/core/Errors.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/ProgressNow.h"

namespace {

const QString kCaption = QStringLiteral("Import CSV Orders");
constexpr int kImportPoHelp = 930;

// A file of folder named name in any letter case; empty when none.
QString fileInFolder(const QString& folder, const QString& name)
{
    // The names are compared here and not by the file system, because one that tells letter case
    // apart would not find "Rejects.txt" under "REJECTS.TXT". The path returned keeps the spelling
    // on disk.
    for (const QString& entry : QDir(folder).entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(entry);
    return {};
}

}

TImportPo::TImportPo(TQZDM& module, QWidget* parent, bool claimFlag)
    : QDialog(parent)
    , module_(module)
    , flag_(claimFlag)
{
    setObjectName(QStringLiteral("ImportPo"));
    setWindowTitle(kCaption);
    setMinimumWidth(520);
    // Made before the shared controls because it is handed to them below as an extra button. It
    // stays disabled until an order has been written.
    PrintBtn = new QPushButton(QStringLiteral("&Print"), this);
    PrintBtn->setToolTip(QStringLiteral("Print Import Journal"));
    PrintBtn->setEnabled(false);
    // The assignment fills only the inherited control pointers, which the event filter and the
    // connections below rely on.
    static_cast<OrderImportControls&>(*this) = AddOrderImportControls(*this,
        QStringLiteral("Assign new purchase order numbers"), QStringLiteral("Use purchase order numbers from import file"),
        { PrintBtn });
    FileEdit->installEventFilter(this);

    connect(BrowseBtn, &QPushButton::clicked, this, [this] { guarded([this] { BrowseClick(); }); });
    connect(ImportBtn, &QPushButton::clicked, this, [this] { guarded([this] { ImportClick(); }); });
    connect(RejectsBtn, &QPushButton::clicked, this, [this] { guarded([this] { RejectsClick(); }); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { guarded([this] { PrintClick(); }); });
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpContext(kImportPoHelp); });
    connect(FinishBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TImportPo::keyReleaseEvent(QKeyEvent* event)
{
    // The key clicks the button and does not close the dialog itself, so key and mouse share one
    // path.
    if (event->key() == Qt::Key_F3) {
        FinishBtn->click();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

bool TImportPo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FileEdit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4) {
        BrowseBtn->click();
        // True keeps F4 from reaching the edit as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TImportPo::BrowseClick()
{
    FileRequest request;
    request.caption = kCaption;
    request.startFolder = DataFolder;
    request.filter = QStringLiteral("Text files (*.txt)|*.TXT|JCC files (*.JCC)|*.JCC|All files (*.*)|*.*");
    const std::optional<QString> chosen = dialogs().chooseOpenFile(request);
    if (!chosen)
        return;
    // A refused file leaves the edit as it was, just as a cancelled choice does.
    if (const QString refusal = CsvOrderFileRefusal(*chosen); !refusal.isEmpty()) {
        dialogs().showMessage(refusal);
        return;
    }
    FileEdit->setText(*chosen);
}

void TImportPo::ImportClick()
{
    // The path may have been typed in, in which case it has not been through the refusal in
    // BrowseClick.
    const QString path = FileEdit->text().trimmed();
    CsvOrderImport import(module_);
    import.FileNumbers = FileNumbers->isChecked();
    import.Waiting = [this](int waited, int longest) { ShowFileWaitNow(*Progress, waited, longest); };
    // Qt stacks override cursors, so this one needs exactly one restore; the guard below gives it
    // even when Check throws.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        // The bar shows the write's progress next, as its share done.
        const auto waitShownNoMore = qScopeGuard([this] {
            QApplication::restoreOverrideCursor();
            Progress->setVisible(false);
            Progress->resetFormat();
        });
        import.Check(path);
    }
    if (import.TakenBefore()) {
        // Killed after its commit, the last run left its file behind.
        const QString left = import.RemoveFile();
        // An empty text from RemoveFile means the file is gone; otherwise the text is shown on a
        // line of its own.
        dialogs().showMessage(QStringLiteral("The orders of %1 were imported before; nothing was imported again.")
                                  .arg(QDir::toNativeSeparators(path))
            + (left.isEmpty() ? QStringLiteral(" The file is removed now.") : QLatin1Char('\n') + left));
        FileEdit->clear();
        return;
    }
    // The question also comes with 0 valid orders, so a file of nothing but rejects can still be
    // confirmed and have its rejects kept. On No the file and lastFolder_ stay as they are.
    if (!dialogs().confirmYesNo(QStringLiteral("There are ") + QString::number(import.AcceptedOrders())
            + QStringLiteral(" valid Purchase Orders, ") + QString::number(import.RejectedOrders())
            + QStringLiteral(" rejects. Do you wish to continue ?")))
        return;
    const QString folder = QFileInfo(path).absolutePath();
    lastFolder_ = folder;
    // A file whose orders went in must not stay looking like one whose
    // did not; the rejects are kept before anything else happens to it.
    import.CheckFileCanGo();
    import.KeepRejects();
    Progress->setVisible(true);
    QStringList run;
    try {
        run = import.Write();
    } catch (const std::exception& error) {
        Progress->setVisible(false);
        // An Exception carries its message as a QString; another standard exception has only
        // what(), read as UTF-8.
        const auto* known = dynamic_cast<const Exception*>(&error);
        dialogs().showMessage(QStringLiteral("There was an error occurred while adding orders.")
            + (known != nullptr ? known->message() : QString::fromUtf8(error.what())));
        // Leaves before written_ is extended and before the file is removed, so the file is still
        // there for another attempt.
        return;
    }
    // Added before the marking and the commit, so orders already written stay on the audit list if
    // a later step fails.
    written_ << run;
    // Receives the orders of all runs since the dialog opened, not just this one. A failure is
    // reported but does not stop the commit or the removal, because the orders are already
    // written.
    try {
        import.MarkCompletedOrders(written_);
    } catch (const std::exception& error) {
        const auto* known = dynamic_cast<const Exception*>(&error);
        dialogs().showMessage(
            QStringLiteral("There was an error occurred while updating the completed status of your imported orders.")
            + (known != nullptr ? known->message() : QString::fromUtf8(error.what())));
    }
    // Commits this run's orders only; those of earlier runs had their own turn with the box as it
    // stood then.
    if (AutoCommit->isChecked())
        CommitImportedOrders(module_, run, kCaption);
    // The orders are in: the file has served. A run that took nothing keeps
    // it (its rejects are in Rejects.txt as well).
    const QString left = import.RemoveFile();
    dialogs().showMessage(
        QStringLiteral("Finished importing records") + (left.isEmpty() ? QString() : QLatin1Char('\n') + left));
    Progress->setVisible(false);
    FileEdit->clear();
    // Judged by all runs, so a run that took nothing does not disable printing of earlier orders.
    PrintBtn->setEnabled(!written_.isEmpty());
}

void TImportPo::PrintClick()
{
    TImportPOPrintJnl journal(written_, this);
    journal.exec();
}

void TImportPo::RejectsClick()
{
    if (lastFolder_.isEmpty())
        return;
    const QString first = fileInFolder(lastFolder_, QStringLiteral("REJECTS.TXT"));
    const QString second = fileInFolder(lastFolder_, QStringLiteral("REJECTS1.TXT"));
    if (!first.isEmpty() && !second.isEmpty())
        dialogs().showMessage(QStringLiteral("Two reject files exist and both will be opened."));
    // The first file that cannot be opened ends the loop, so one message covers both and the
    // second is then not tried.
    try {
        for (const QString& file : { first, second })
            if (!file.isEmpty())
                ShellExecuteFile(file, {}, lastFolder_);
    } catch (const Exception&) {
        dialogs().showMessage(QStringLiteral("Could not open Rejects File"));
    }
}
