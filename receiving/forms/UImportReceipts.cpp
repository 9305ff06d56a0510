/*
 * Gathers the file name and options for a receipt import, runs it through ReceiptImport and
 * reports the outcome. ImportClick copies the controls into the options, connects the run's
 * callbacks to the progress bar and counter, and blocks until the run returns. During the run,
 * ShowProgress repaints the window from inside the callback. Finish just closes the dialog, so
 * several files can be imported in one sitting.
 */
#include "receiving/forms/UImportReceipts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/ProgressNow.h"
#include "receiving/ReceiptImport.h"

TImportReceipts::TImportReceipts(TQZDM& module, QWidget* parent)
    : QDialog(parent)
    , module_(module)
{
    setObjectName(QStringLiteral("ImportReceipts"));
    setWindowTitle(QStringLiteral("Import Receipts"));
    // Wide enough for a file path to show whole.
    setMinimumWidth(560);
    auto* layout = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Import File Name"), this));
    FileName = new QLineEdit(this);
    FileName->setObjectName(QStringLiteral("FileName"));
    fileRow->addWidget(FileName, 1);
    BrowseBtn = new QPushButton(QStringLiteral("..."), this);
    fileRow->addWidget(BrowseBtn);
    layout->addLayout(fileRow);

    auto* postAs = new QGroupBox(QStringLiteral("Post Receipt As"), this);
    auto* postAsLayout = new QVBoxLayout(postAs);
    // Both radio buttons have the group box as parent, which makes them exclude each other.
    // ImportClick can therefore ask one of them and take the other as the alternative.
    AsDeliveryDockets = new QRadioButton(QStringLiteral("Post as Delivery Dockets"), postAs);
    AsInvoices = new QRadioButton(QStringLiteral("Post as Invoices"), postAs);
    AsDeliveryDockets->setChecked(true);
    postAsLayout->addWidget(AsDeliveryDockets);
    postAsLayout->addWidget(AsInvoices);
    layout->addWidget(postAs);

    RejectOverValue
        = new QCheckBox(QStringLiteral("Reject the receipt if it exceeds the order line value"), this);
    RejectClosedOrders = new QCheckBox(QStringLiteral("Reject Receipts on Closed Orders"), this);
    layout->addWidget(RejectOverValue);
    layout->addWidget(RejectClosedOrders);

    auto* progressRow = new QHBoxLayout;
    Progress = new QProgressBar(this);
    Progress->setValue(0);
    Counter = new QLabel(QStringLiteral("0"), this);
    progressRow->addWidget(Progress, 1);
    progressRow->addWidget(Counter);
    layout->addLayout(progressRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ImportBtn = new QPushButton(QStringLiteral("Import"), this);
    FinishBtn = new QPushButton(QStringLiteral("Finish"), this);
    buttons->addWidget(ImportBtn);
    buttons->addWidget(FinishBtn);
    layout->addLayout(buttons);

    connect(BrowseBtn, &QPushButton::clicked, this, [this] { guarded([this] { BrowseClick(); }); });
    connect(ImportBtn, &QPushButton::clicked, this, [this] { guarded([this] { ImportClick(); }); });
    connect(FinishBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TImportReceipts::BrowseClick()
{
    FileRequest request;
    request.caption = QStringLiteral("Import File Name");
    request.fileName = FileName->text();
    request.filter = QStringLiteral("Text files|*.txt;*.csv|All files|*.*");
    // A cancelled file dialog returns nothing and leaves the typed name alone.
    if (const std::optional<QString> chosen = dialogs().chooseOpenFile(request))
        FileName->setText(*chosen);
}

void TImportReceipts::ShowProgress(int processed, int total)
{
    // The old percentage has to be taken before the bar gets its new maximum and value. A maximum
    // of 0 is treated as 0 percent to avoid dividing by it. With 400 receipts, going from 3 to 4
    // moves from 0 to 1 percent and repaints, while going from 4 to 5 stays at 1 and does not.
    // User input is held back during the repaint, so Import cannot be clicked again in the middle
    // of a run.
    const int shownBefore = Progress->maximum() == 0 ? 0 : Progress->value() * 100 / Progress->maximum();
    // The wait for the file is over.
    Progress->resetFormat();
    Progress->setMaximum(total);
    Progress->setValue(processed);
    Counter->setText(QString::number(processed));
    // Painted once a percent, so a long file is not slowed by its own bar.
    if (processed * 100 / total != shownBefore)
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TImportReceipts::ImportClick()
{
    ReceiptImportOptions options;
    options.fileName = FileName->text().trimmed();
    options.receiptType = AsInvoices->isChecked() ? kImportAsInvoices : kImportAsDeliveryDockets;
    options.rejectOverOrderValue = RejectOverValue->isChecked();
    options.rejectClosedOrders = RejectClosedOrders->isChecked();
    ReceiptImport run(module_);
    // The callbacks capture this dialog, which is fine for their lifetime because the run is local
    // to this method.
    run.Progress = [this](int processed, int total) { ShowProgress(processed, total); };
    run.Waiting = [this](int waited, int longest) { ShowFileWaitNow(*Progress, waited, longest); };
    // Waiting for the file can change the bar's text format. The guard puts it back however the
    // method is left, including by an exception or when no progress was ever reported.
    const auto waitShownNoMore = qScopeGuard([this] { Progress->resetFormat(); });
    Progress->setValue(0);
    Counter->setText(QStringLiteral("0"));
    ReceiptImportResult result;
    {
        // The inner block ends the hourglass before the message boxes below open; the result is
        // declared outside it so that it survives.
        const HourglassCursor hourglass;
        try {
            result = run.Run(options);
        } catch (...) {
            // A failed run must not leave a half-filled bar, so it is emptied before the exception
            // travels on to the guarded step around the click.
            Progress->setValue(0);
            throw;
        }
    }
    // A run that went through the file ends full, one with nothing left to take too.
    if (result.stopReason.isEmpty())
        Progress->setValue(Progress->maximum());
    else
        dialogs().error(result.stopReason);
    // The closing message also follows a stopped run, so after the error the user still learns how
    // many receipts were taken and rejected. A note about the file is added on its own line when
    // there is one.
    dialogs().information(ImportClosingMessage(int(result.receipts.size()), result.rejected)
        + (result.fileNote.isEmpty() ? QString() : QStringLiteral("\r") + result.fileNote));
}
