/*
 * Drives the journal of one stock batch: it can be previewed or printed, and the batch then posted
 * from the same dialog. The constructor lays out the buttons, an empty Body and the print
 * settings; RunJournal passes those settings with the batch number to the report module. Posting
 * is left to the Post callback, whose result decides whether the dialog closes.
 */
#include "inventory/forms/StockJournalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/GuardedButton.h"
#include "reports/PrintToFileRow.h"
#include "reports/UCRPEDM.h"

StockJournalDialog::StockJournalDialog(
    const QString& title, const QString& caption, int batch, QWidget* parent)
    : QDialog(parent)
    , module_(RequireReportModule())
    , batch_(batch)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    CancelBtn
        = AddGuardedButton(*buttons, this, QStringLiteral("&Cancel"), "CancelBtn", [this] { CancelClick(); });
    PrintBtn
        = AddGuardedButton(*buttons, this, QStringLiteral("P&rint"), "PrintBtn", [this] { RunJournal(2); });
    PreviewBtn = AddGuardedButton(
        *buttons, this, QStringLiteral("&Preview"), "PreviewBtn", [this] { RunJournal(1); });
    PrinterSetupBtn = AddGuardedButton(
        *buttons, this, QStringLiteral("Printer &Setup"), "PrinterSetupBtn", [this] { PrinterSetupClick(); });
    PostBtn = AddGuardedButton(*buttons, this, QStringLiteral("Pos&t"), "PostBtn", [this] { PostClick(); });
    layout->addLayout(buttons);
    // Left empty between the buttons and the print settings, so that controls can be added there
    // later without disturbing the order.
    Body = new QVBoxLayout;
    layout->addLayout(Body);
    const JournalPrintHead head = AddJournalPrintHead(*layout, this, caption);
    PName = head.printerName;
    ReportDate = head.reportDate;
    PrintToFile = head.toFile.box;
    FileFormat = head.toFile.types;
}

void StockJournalDialog::showEvent(QShowEvent* event)
{
    // Set at each showing, so a dialog shown again starts at the current date.
    ReportDate->setDate(QDate::currentDate());
    QDialog::showEvent(event);
}

// The buttons pass 1 for a preview and 2 for printing. Printed is called only after a print run
// has returned, so neither a preview nor a run that throws reaches it.
void StockJournalDialog::RunJournal(int kind)
{
    module_.Crpe1.ReportName = module_.Settings.ReportFolder + module_.ReportDesignName;
    module_.Crpe1.SetParameter(QStringLiteral("Batch"), QString::number(batch_));
    module_.Crpe1.ProgramTables = ProgramTables();
    // Clears recipients that an earlier report may have left in the module.
    module_.EmailTo.clear();
    module_.RunReport(kind, FileFormat->currentIndex(), PrintToFile->isChecked(), true);
    if (kind == 2)
        Printed();
}

void StockJournalDialog::PrinterSetupClick()
{
    PName->setText(module_.ReportPrinterSetup(module_.ReportDesignName));
}

// Does nothing more while a report is running. An unset callback, or one that returns false,
// leaves the dialog open; only true accepts it.
void StockJournalDialog::PostClick()
{
    if (TellWhileReportRuns())
        return;
    if (Post && Post())
        accept();
}

// Closing, too, is held back while a report is running.
void StockJournalDialog::CancelClick()
{
    if (!TellWhileReportRuns())
        reject();
}
