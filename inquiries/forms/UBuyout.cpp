/*
 * Runs the import of an XML order file from a dialog: check the file, ask, write the orders,
 * commit them if wanted, then take them out of the file. One XmlOrderImport object lives through a
 * whole click of Import and carries the counts and results from Check to Write to
 * RemoveWrittenOrders, so these must be called in that order. The dialog itself keeps only
 * written_, which grows with each run and tells earlier runs' orders from the current ones.
 */
#include "inquiries/forms/UBuyout.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/KQGlobals.h"
#include "inquiries/ImportedOrderCommit.h"
#include "inquiries/forms/OrderImportControls.h"
#include "inquiries/XmlOrderFile.h"
#include "platform/core/Errors.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"

namespace {

const QString kBuyoutCaption = QStringLiteral("Import XML Orders");
constexpr int kBuyoutHelp = 7601;

// Restores the cursor however the step ends.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}

// flag_ is initialised before the body runs, so a refused claim throws before a control is made.
TBuyout::TBuyout(TQZDM& module, QWidget* parent, bool claimFlag)
    : QDialog(parent)
    , module_(module)
    , flag_(claimFlag)
{
    setObjectName(QStringLiteral("Buyout"));
    setWindowTitle(kBuyoutCaption);
    setMinimumWidth(520);
    // Copies the returned pointers into the OrderImportControls base, which makes FinishBtn,
    // FileEdit and the others usable as members. It has to come before the connects below, as the
    // pointers are null until then.
    static_cast<OrderImportControls&>(*this) = AddOrderImportControls(
        *this, QStringLiteral("Assign new order number."), QStringLiteral("Use order number from import file. "));

    connect(BrowseBtn, &QPushButton::clicked, this, [this] { guarded([this] { BrowseClick(); }); });
    connect(ImportBtn, &QPushButton::clicked, this, [this] { guarded([this] { importClick(); }); });
    connect(RejectsBtn, &QPushButton::clicked, this, [this] { guarded([this] { rejectClick(); }); });
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpContext(kBuyoutHelp); });
    connect(FinishBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TBuyout::BrowseClick()
{
    FileRequest request;
    request.caption = kBuyoutCaption;
    request.startFolder = ExportFileFolder;
    request.filter = QStringLiteral("XML|*.xml|HTML|*.html;*.htm");
    if (const std::optional<QString> chosen = dialogs().chooseOpenFile(request))
        FileEdit->setText(*chosen);
}

void TBuyout::importClick()
{
    const QString path = FileEdit->text().trimmed();
    XmlOrderImport import(module_);
    import.FileNumbers = FileNumbers->isChecked();
    {
        // The block ends the wait cursor before a message or question is shown; the one around
        // Write does the same.
        const WaitCursor wait;
        import.Check(path);
    }
    // This case must be tested before the plain empty one below, since both have an order count of
    // 0. With 0 orders left and 3 taken before, the file is shortened and nothing is written.
    if (import.OrderCount() == 0 && import.TakenBefore() > 0) {
        // Ended after its commit, the last run left its orders in the file.
        const QString left = import.RemoveWrittenOrders();
        dialogs().showMessage(
            QStringLiteral("The orders of %1 were imported before; nothing was imported again.")
                .arg(QDir::toNativeSeparators(path))
            + (left.isEmpty() ? QStringLiteral(" They are removed from the file now.") : u'\n' + left));
        return;
    }
    if (import.OrderCount() == 0) {
        dialogs().showMessage(QStringLiteral("There are no orders to process in this file "));
        return;
    }
    // The question is asked even when the number of valid orders is 0, as long as the file holds
    // orders.
    const QString valid = QString::number(import.ValidOrders());
    QString question = QStringLiteral("There are ") + valid;
    if (import.RejectedOrders() > 0)
        question += QStringLiteral(" valid Purchase Orders, ") + QString::number(import.RejectedOrders())
            + QStringLiteral(" rejected lines. With Order Number(s) ") + import.RejectList()
            + QStringLiteral("\n   Do you wish to continue ?");
    else
        question += QStringLiteral(" valid Purchase Orders.\nDo you wish to continue ?");
    // Answering no leaves before Write and RemoveWrittenOrders.
    if (!dialogs().confirmYesNo(question))
        return;
    Progress->setVisible(true);
    QStringList run;
    {
        const WaitCursor wait;
        run = import.Write();
    }
    // The size is taken before the append, so it marks where this run begins. With 3 orders from
    // earlier runs and 2 new ones, written_ grows to 5 and first(3) yields just the earlier ones.
    const qsizetype earlier = written_.size();
    written_ << run;
    QString finished = QStringLiteral("Finished Importing Orders");
    if (import.FailedOrders() > 0)
        finished += QStringLiteral("\nAn error ocoured while writing ") + QString::number(import.FailedOrders())
            + QStringLiteral(" order(s) to the datadase.\nThese orders will not been deleted from the import file.\n")
            + import.Failures().join(u'\n');
    dialogs().showMessage(finished);
    // This run's orders went in with their totals, summed from their lines
    // in their own transactions: only the earlier runs' are totalled again.
    RecalcImportedOrderTotals(module_.KQDATA, written_.first(earlier));
    // Commits run, not written_: orders of earlier runs are left as they are, even if the box was
    // clear when they were written.
    if (AutoCommit->isChecked())
        CommitImportedOrders(module_, run, kBuyoutCaption);
    Progress->setVisible(false);
    // The file is shortened last, after the totals and the commit; an exception in either leaves
    // the orders in the file. Orders taken before also count, so a run that wrote none can still
    // have some to remove.
    if (!run.isEmpty() || import.TakenBefore() > 0) {
        dialogs().showMessage(QStringLiteral("Imported orders will now be removed from the import file "));
        // An empty result means the orders were removed; other text says what was left and is
        // shown.
        if (const QString left = import.RemoveWrittenOrders(); !left.isEmpty())
            dialogs().showMessage(left);
    }
}

void TBuyout::rejectClick()
{
    const QString path = FileEdit->text().trimmed();
    try {
        // The file's own folder is passed as the third argument. An Exception becomes the message
        // below instead of reaching the guarded wrapper around the click.
        ShellExecuteFile(path, {}, QFileInfo(path).absolutePath());
    } catch (const Exception&) {
        dialogs().showMessage(QStringLiteral("Could not open Rejects File"));
    }
}
