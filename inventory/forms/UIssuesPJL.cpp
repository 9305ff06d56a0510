/*
 * Prints or previews the batch listing through the shared report module and leaves posting and
 * reserving to the control window. RunJournal sets the design, batch parameter and data anew for
 * each run, and reports a finished print to JournalPrinted under the batch number. Cancel, post
 * and reserve first ask TellWhileReportRuns; post and reserve then go through closeAfter, which
 * decides whether the dialog closes.
 */
#include "inventory/forms/UIssuesPJL.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/UQZDM.h"
#include "inventory/PostingPreview.h"
#include "inventory/StockBatches.h"
#include "inventory/forms/UIssuesCtrl.h"
#include "platform/ui/GuardedButton.h"
#include "platform/ui/GuardedStep.h"
#include "reports/PrintToFileRow.h"
#include "reports/UCRPEDM.h"

// Without a parent the dialog belongs to the control window. That window is held by reference, so
// it must outlive the journal.
TIssuesPJL::TIssuesPJL(TIssuesCtrl& control, QWidget* parent)
    : QDialog(parent != nullptr ? parent : &control)
    , control_(control)
{
    setObjectName(QStringLiteral("IssuesPJL"));
    setWindowTitle(QStringLiteral("Stock Issues Posting Journal"));
    TCRPEDM& module = RequireReportModule();
    auto* layout = new QVBoxLayout(this);
    const JournalPrintHead head = AddJournalPrintHead(*layout, this, QStringLiteral("Print Batch Listing"));
    PrinterName = head.printerName;
    ReportDate = head.reportDate;
    PrintToFile = head.toFile.box;
    FileFormat = head.toFile.types;

    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const QString& caption, const char* name, std::function<void()> step) {
        return AddGuardedButton(*buttons, this, caption, name, std::move(step));
    };
    CancelBtn = button(QStringLiteral("&Cancel"), "Cancel", [this] { CancelClick(); });
    PrintBtn = button(QStringLiteral("P&rint"), "Print", [this] { PrintClick(); });
    PreviewBtn = button(QStringLiteral("&Preview"), "Preview", [this] { PreviewClick(); });
    PrinterSetupBtn = button(QStringLiteral("Printer &Setup"), "PrinterSetup", [this] { PrinterSetupClick(); });
    PostBtn = button(QStringLiteral("Pos&t"), "Post", [this] { PostClick(); });
    // The caption is chosen once, from the status at opening. It needs no later update, because
    // ReserveClick closes the journal.
    ReserveBtn = button(control_.Control().Status() == inventory::BatchReserved ? QStringLiteral("UnReserve")
                                                                                 : QStringLiteral("Reserve"),
        "Reserve", [this] { ReserveClick(); });
    layout->addLayout(buttons);

    module.ReportDesignName = control_.Control().JournalDesignName;
    PrinterName->setText(module.LoadReportPrinterDefaults(module.ReportDesignName));
}

void TIssuesPJL::RunJournal(int kind)
{
    TCRPEDM& module = RequireReportModule();
    module.ReportDesignName = control_.Control().JournalDesignName;
    module.Crpe1.ReportName = module.Settings.ReportFolder + module.ReportDesignName;
    module.Crpe1.SetParameter(QStringLiteral("Batch"), QString::number(control_.Control().BatchNumber));
    module.Crpe1.ProgramTables = inventory::IssueJournalTables(QZDM->KQDATA, control_.Control().BatchNumber);
    module.EmailTo.clear();
    // The print-to-file argument is true only for kind 2 with the box ticked. A preview, kind 1,
    // passes false even when the box is ticked.
    module.RunReport(kind, FileFormat->currentIndex(), kind == 2 && PrintToFile->isChecked(), true);
    // Reached only when RunReport did not throw, so a failed print is not recorded.
    if (kind == 2)
        control_.Control().JournalPrinted.Printed(control_.Control().BatchNumber);
}

void TIssuesPJL::PrintClick() { RunJournal(2); }

void TIssuesPJL::PreviewClick() { RunJournal(1); }

void TIssuesPJL::PrinterSetupClick()
{
    TCRPEDM& module = RequireReportModule();
    PrinterName->setText(module.ReportPrinterSetup(control_.Control().JournalDesignName));
}

void TIssuesPJL::CancelClick()
{
    if (!TellWhileReportRuns())
        reject();
}

void TIssuesPJL::PostClick()
{
    if (TellWhileReportRuns())
        return;
    // A false result keeps the journal open, so the user can print and then post from the same
    // dialog.
    closeAfter([this] { return control_.PostIssueBatch(); });
}

void TIssuesPJL::ReserveClick()
{
    if (TellWhileReportRuns())
        return;
    // The status is read when the step runs, not taken from the button's caption. With a status
    // that is neither open nor reserved nothing is called, and the journal still closes.
    closeAfter([this] {
        const int status = control_.Control().Status();
        if (status == inventory::BatchOpen)
            control_.ReserveIssueBatch();
        else if (status == inventory::BatchReserved)
            control_.UnreserveIssueBatch();
        return true;
    });
}

void TIssuesPJL::closeAfter(const std::function<bool()>& step)
{
    // A failure closes the dialog too and still reaches the handler.
    bool done = false;
    try {
        done = step();
    } catch (...) {
        accept();
        throw;
    }
    if (done)
        accept();
}
