/*
 * Runs one journal report over a fixed list of order numbers. The constructor builds the controls
 * and settles the report design and printer in the shared report module; each preview or print
 * then puts the file, date and selection into that module and starts it. The design name is kept
 * in the module and not in the dialog, so every run uses the name the module holds at that moment.
 */
#include "inquiries/forms/UImportPOPrintJnl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/JournalDesigns.h"
#include "data/UGFDM.h"
#include "platform/core/Errors.h"
#include "platform/report/FormulaText.h"
#include "platform/ui/GuardedStep.h"
#include "reports/JournalPrintControls.h"
#include "reports/UCRPEDM.h"

namespace {

constexpr int kImportJournalKind = 12;

TCRPEDM& importJournalModule()
{
    // The module is looked up again at each use, so one that has gone away gives a readable
    // Exception instead of a null access.
    if (CRPEDM == nullptr)
        throw Exception(QStringLiteral("The report module is not available."));
    return *CRPEDM;
}

}

TImportPOPrintJnl::TImportPOPrintJnl(const QStringList& orders, QWidget* parent)
    : QDialog(parent)
    , orders_(orders)
{
    setObjectName(QStringLiteral("ImportPOPrintJnl"));
    setWindowTitle(QStringLiteral("Import PO Print Audit"));
    // Fetched before any control is built, so a missing module ends the construction at once.
    TCRPEDM& module = importJournalModule();
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Print Import Audit List"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    static_cast<JournalPrintControls&>(*this) = AddJournalPrintControls(*this, *layout, *new QFormLayout);
    connect(PreviewBtn, &QPushButton::clicked, this, [this] { guarded([this] { PreviewClick(); }); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { guarded([this] { PrintClick(); }); });
    connect(PrinterSetupBtn, &QPushButton::clicked, this, [this] { guarded([this] { PrinterSetupClick(); }); });

    // A blank design, or no GFDM, leaves the module's current design name in place.
    const QString design = GFDM != nullptr ? JournalDesign(GFDM->sysjrnls, kImportJournalKind).trimmed() : QString();
    if (!design.isEmpty())
        module.ReportDesignName = design;
    PrinterName->setText(module.LoadReportPrinterDefaults(module.ReportDesignName));
}

QString TImportPOPrintJnl::SelectionOf(const QStringList& orders)
{
    // Quoted by the formula language's own rule: an order number from a file
    // cannot change the selection.
    QStringList quoted;
    // Two orders give two quoted texts with a comma between them inside the brackets; an empty
    // list gives empty brackets.
    for (const QString& order : orders)
        quoted << report::quoteString(order);
    return QStringLiteral("{poheader.ponumber} in [") + quoted.join(u',') + u']';
}

void TImportPOPrintJnl::runJournal(int kind)
{
    TCRPEDM& module = importJournalModule();
    module.Crpe1.ReportName = module.Settings.ReportFolder + module.ReportDesignName;
    module.Crpe1.PrintDate = ReportDate->date();
    module.Crpe1.SelectionFormula = SelectionOf(orders_);
    module.EmailTo.clear();
    // The file box counts for kind 2 alone, so a ticked box does not turn a preview into a file.
    module.RunReport(kind, FileFormat->currentIndex(), kind == 2 && PrintToFile->isChecked(), true);
}

void TImportPOPrintJnl::PreviewClick() { runJournal(1); }

void TImportPOPrintJnl::PrintClick() { runJournal(2); }

void TImportPOPrintJnl::PrinterSetupClick()
{
    TCRPEDM& module = importJournalModule();
    PrinterName->setText(module.ReportPrinterSetup(module.ReportDesignName));
}
