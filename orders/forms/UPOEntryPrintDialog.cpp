/*
 * Sends one purchase order to preview, printer or file, fax or e-mail, with a design chosen from
 * the order's type and the user's print options. The four output buttons go through Output, which
 * sets up the shared report module and runs it. Print, fax and e-mail first pass
 * CheckCommitBeforeOutput, which may commit the order through the caller's callback; preview skips
 * it. The dialog holds the caller's header data set by reference, so that set must outlive it and
 * stay on the order being printed.
 */
#include "orders/forms/UPOEntryPrintDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

#include "data/FolderSettings.h"
#include "data/JournalDesigns.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "platform/core/Errors.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"
#include "reports/UCRPEDM.h"

namespace {

// The kind of the dialog's last output, for "Printer Setup", kept for the
// whole program run: 1 preview, 2 printer or file, 3 e-mail, 4 fax.
int lastOutputKind = 2;

// Fax has two kinds: FaxClick uses 5 when WinFax is available and 4 otherwise.
bool FaxKind(int kind) { return kind == 4 || kind == 5; }

}

TPOEntryPrintDialog::TPOEntryPrintDialog(QWidget* owner, TDataSet& header, std::function<void()> commitOrder)
    : OrderPrintDialog(owner, QStringLiteral("Print Purchase Order"))
    , header_(header)
    , commitOrder_(std::move(commitOrder))
{
    setObjectName(QStringLiteral("POEntryPrintDialog"));
    setWindowTitle(QStringLiteral("Print Order"));
    ConnectControls();

    {
        // The inner braces end the scope on Users as soon as the options are copied into user_.
        const TableScope users(GFDM->Users);
        user_ = orders::ReadUserPrintOptions(GFDM->Users, UserID);
    }
    TtbTable rmenu(&GFDM->GFDATA);
    rmenu.SetTableName(QStringLiteral("rmenu"));
    const TableScope control(QZDM->POCtl);
    // The design choice reads POCtl as passed, so the table is put on its first record beforehand.
    QZDM->POCtl.First();
    const orders::PrintDesignChoice choice = orders::ChooseOrderPrintDesign(
        header_.FieldByName(QStringLiteral("potype")).AsString(), user_, rmenu, GFDM->sysjrnls, QZDM->POCtl);
    DesignList->addItems(choice.designs);
    // Adding items to an empty list selects the first one. Dropping the selection also clears the
    // text, so this must come before setEditText, which can show a design the list does not
    // contain.
    DesignList->setCurrentIndex(-1);
    DesignList->setEditText(choice.design);
    DesignList->setEnabled(choice.changeAllowed);
    NewDesignButton->setEnabled(choice.changeAllowed);
    TCRPEDM& module = RequireReportModule();
    module.ReportDesignName = choice.design;
    PrinterName->setText(module.LoadReportPrinterDefaults(choice.design));
}

void TPOEntryPrintDialog::ConnectControls()
{
    connect(PrintButton, &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(PreviewButton, &QPushButton::clicked, this, [this] { PreviewClick(); });
    connect(FaxButton, &QPushButton::clicked, this, [this] { FaxClick(); });
    connect(EmailButton, &QPushButton::clicked, this, [this] { EmailClick(); });
    connect(PrinterSetupButton, &QPushButton::clicked, this, [this] { PrinterSetupClick(); });
}

bool TPOEntryPrintDialog::Committed() const
{
    return header_.FieldByName(QStringLiteral("committed")).AsBoolean();
}

QString TPOEntryPrintDialog::OutputDesign(int kind) const
{
    // A fax takes the design chosen in the dialog first, then the journal's fax design, and falls
    // back to the ordinary one when both are empty.
    if (FaxKind(kind)) {
        if (!chosenDesign_.isEmpty())
            return chosenDesign_;
        const QString faxDesign = JournalDesign(GFDM->sysjrnls, orders::FaxFormatJournalKind);
        if (!faxDesign.isEmpty())
            return faxDesign;
    }
    return DesignToUse();
}

void TPOEntryPrintDialog::RunOrderReport(int kind)
{
    TCRPEDM& module = RequireReportModule();
    const QString design = OutputDesign(kind);
    module.ReportDesignName = design;
    // The two parts are simply joined, so ReportFolder must end with its separator.
    module.Crpe1.ReportName = module.Settings.ReportFolder + design;
    module.Crpe1.PrintDate = ReportDate->date();
    module.Crpe1.SetParameter(
        QStringLiteral("PONumber"), header_.FieldByName(QStringLiteral("ponumber")).AsString());
    module.EmailTo = header_.FieldByName(QStringLiteral("supemail")).AsString();
    // Kind 5 is stored as 4, so both fax routes count as one. It is set before the run, so an
    // aborted output still decides which design Printer Setup uses.
    lastOutputKind = FaxKind(kind) ? 4 : kind;
    module.RunReport(kind, FileTypes->currentIndex(), PrintToFile->isChecked(), false);
}

bool TPOEntryPrintDialog::Output(int kind)
{
    try {
        RunOrderReport(kind);
    } catch (const EAbort&) {
        return false;
    }
    return true;
}

bool TPOEntryPrintDialog::CheckCommitBeforeOutput()
{
    {
        // The options are read again for each output, so a limit or right changed while the dialog
        // is open takes effect.
        const TableScope users(GFDM->Users);
        user_ = orders::ReadUserPrintOptions(GFDM->Users, UserID);
    }
    POApprovalLimit = user_.approvalLimit;
    // A user without a record is held to nothing.
    if (!user_.found || user_.printUncommitted)
        return true;
    // Only an amount above the limit is stopped: with a limit of 5000, an order of 5000 passes and
    // one of 5000.01 does not. An order already committed is not held to the limit.
    if (!UserID.isEmpty() && !Committed()
        && header_.FieldByName(QStringLiteral("poorigamount")).AsFloat() > POApprovalLimit) {
        dialogs().showMessage(
            QStringLiteral("You cannot commit this purchase order as it exceeds your approval limit"));
        return false;
    }
    if (Committed())
        return true;
    if (!dialogs().confirmOkCancel(
            QStringLiteral("This order is not yet committed. Printing it will automatically commit it.")))
        return false;
    commitOrder_();
    // A declined, refused or rolled-back commit leaves the order pending:
    // it must not reach the vendor.
    return Committed();
}

// The result is ignored because the dialog stays open after a preview either way.
void TPOEntryPrintDialog::PreviewClick() { Output(1); }

void TPOEntryPrintDialog::PrintClick()
{
    if (!CheckCommitBeforeOutput() || !Output(2))
        return;
    // Reached only when the output was not aborted, so a cancelled print does not mark the order
    // as printed. Fax and e-mail leave this flag alone.
    header_.Edit();
    header_.FieldByName(QStringLiteral("printed")).SetAsBoolean(true);
    header_.Post();
    accept();
}

void TPOEntryPrintDialog::FaxClick()
{
    if (!CheckCommitBeforeOutput() || !Output(RequireReportModule().WinFaxAvailable() ? 5 : 4))
        return;
    accept();
}

void TPOEntryPrintDialog::EmailClick()
{
    if (!CheckCommitBeforeOutput() || !Output(3))
        return;
    accept();
}

void TPOEntryPrintDialog::PrinterSetupClick()
{
    // Before any output in this program run the kind is 2, so the setup applies to the ordinary
    // print design.
    PrinterName->setText(RequireReportModule().ReportPrinterSetup(OutputDesign(lastOutputKind)));
}
