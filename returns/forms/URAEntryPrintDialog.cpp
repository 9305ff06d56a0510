/*
 * Lets the user choose a report design and runs it for the RA number given at construction. The
 * constructor wires the buttons, offers the menu group's designs and loads the printer defaults of
 * the company's design. The preview, print and e-mail buttons all go through RunRAReport, which
 * sets up the shared report module afresh for each run.
 */
#include "returns/forms/URAEntryPrintDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "data/JournalDesigns.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "orders/OrderPrintDesigns.h"
#include "platform/ui/GuardedStep.h"
#include "reports/UCRPEDM.h"

namespace {

// The journal kind of the company's RA format.
constexpr int raFormatJournalKind = 25;

}

TRAEntryPrintDialog::TRAEntryPrintDialog(QWidget* owner, const QString& ranumber)
    : OrderPrintDialog(owner, QString(), QStringLiteral("RA Design "), false)
    , ranumber_(ranumber)
{
    setObjectName(QStringLiteral("RAEntryPrintDialog"));
    setWindowTitle(QStringLiteral("Print Return Authority"));
    // Closing must not delete the dialog; its lifetime stays with the code that created it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    connect(PrintButton, &QPushButton::clicked, this, [this] { guarded([this] { PrintClick(); }); });
    connect(PreviewButton, &QPushButton::clicked, this, [this] { guarded([this] { PreviewClick(); }); });
    connect(EmailButton, &QPushButton::clicked, this, [this] { guarded([this] { EmailClick(); }); });
    connect(PrinterSetupButton, &QPushButton::clicked, this,
        [this] { guarded([this] { PrinterSetupClick(); }); });

    // The menu group is compared as a quoted value: a quote in the group
    // name selects exactly that group.
    QString group;
    {
        const TableScope control(QZDM->POCtl);
        QZDM->POCtl.First();
        group = QZDM->POCtl.FieldByName(QStringLiteral("raformmenu")).AsString().trimmed();
    }
    TtbTable rmenu(&GFDM->GFDATA);
    rmenu.SetTableName(QStringLiteral("rmenu"));
    DesignList->addItems(orders::MenuGroupDesigns(rmenu, group));
    const QString design = JournalDesign(GFDM->sysjrnls, raFormatJournalKind);
    // The selection is cleared first, then the design is set as text, so the company's format
    // shows even when the group's list does not contain it.
    DesignList->setCurrentIndex(-1);
    DesignList->setEditText(design);
    TCRPEDM& module = RequireReportModule();
    module.ReportDesignName = design;
    PrinterName->setText(module.LoadReportPrinterDefaults(design));
}

void TRAEntryPrintDialog::RunRAReport(int kind)
{
    TCRPEDM& module = RequireReportModule();
    const QString design = DesignToUse();
    module.ReportDesignName = design;
    // Folder and design are joined as they are, so the folder setting has to end with its
    // separator.
    module.Crpe1.ReportName = module.Settings.ReportFolder + design;
    module.Crpe1.SetParameter(QStringLiteral("RANumber"), ranumber_);
    // The module outlives this dialog, so recipients left from an earlier report are dropped.
    module.EmailTo.clear();
    module.RunReport(kind, FileTypes->currentIndex(), PrintToFile->isChecked(), true);
}

void TRAEntryPrintDialog::PreviewClick() { RunRAReport(1); }

void TRAEntryPrintDialog::PrintClick()
{
    RunRAReport(2);
    // Reached only when the report returns normally; an exception leaves the dialog open.
    accept();
}

void TRAEntryPrintDialog::EmailClick()
{
    RunRAReport(3);
    accept();
}

void TRAEntryPrintDialog::PrinterSetupClick()
{
    PrinterName->setText(RequireReportModule().ReportPrinterSetup(DesignToUse()));
}
