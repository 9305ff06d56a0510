/*
 * Asks how a receipt is to be printed and passes the answers to the shared report module. The
 * module's ReportDesignName carries the state: a report choice sets it from its journal, and both
 * the printer lookup and the run read it back. UseReceiptDesign has to run before the dialog is
 * built if its design is to serve as the fallback, since the constructor already applies the
 * remembered choice. Print and preview share one run and differ in its kind and in whether the
 * dialog closes.
 */
#include "receiving/forms/UPORecPrint.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/JournalDesigns.h"
#include "data/UGFDM.h"
#include "platform/core/Errors.h"
#include "platform/report/ReportExport.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "receiving/PORecData.h"
#include "reports/UCRPEDM.h"

namespace {

// The journal of each report choice: 7 "Receipt Audit", 8 "Subcontract Claim ".
constexpr int journalOf[] = { 7, 8 };
// The last export position offered and the one preselected. The list is filled from 0 to 8, nine
// rows, so a row's index can be handed to RunReport as the export position.
constexpr int pdfPosition = 8;

const QString settingsKey = QStringLiteral("\\Software\\Quorvel\\PORecPrintPrint\\PORecPrint");

TCRPEDM& reportModule()
{
    if (CRPEDM == nullptr)
        throw Exception(QStringLiteral("The report module is not available."));
    return *CRPEDM;
}

// Gives 1 only for a stored 1. A missing key or value, a value the registry refuses to read as an
// integer, or another number such as 5 gives 0, so the result is a valid row of ReportChoice.
int rememberedChoice()
{
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(settingsKey) || !registry.ValueExists(QStringLiteral("PrintOption")))
        return 0;
    try {
        return registry.ReadInteger(QStringLiteral("PrintOption")) == 1 ? 1 : 0;
    } catch (const ERegistryException&) {
        return 0;
    }
}

}

TPORecPrint::TPORecPrint(PORecData& data, QWidget* parent)
    : QDialog(parent)
    , data_(data)
{
    setObjectName(QStringLiteral("PORecPrint"));
    setWindowTitle(QStringLiteral("Print Receipt"));
    // Called only for its check, so that a missing module throws before a widget is built or the
    // receipt is posted.
    reportModule();
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ReportChoice = new QComboBox(this);
    ReportChoice->addItems({ QStringLiteral("Receipt Audit"), QStringLiteral("Subcontract Claim ") });
    ReportChoice->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* permanent = new QAction(QStringLiteral("Make Permenent"), ReportChoice);
    connect(permanent, &QAction::triggered, this, [this] { guarded([this] { MakePermanentClick(); }); });
    ReportChoice->addAction(permanent);
    form->addRow(QStringLiteral("Report"), ReportChoice);
    PrinterName = new QLabel(this);
    form->addRow(QStringLiteral("Printer"), PrinterName);
    ReportDate = new TDateEdit(QDate::currentDate(), this);
    ReportDate->setCalendarPopup(true);
    form->addRow(QStringLiteral("Report Date"), ReportDate);
    PrintToFile = new QCheckBox(QStringLiteral("Print to f&ile"), this);
    form->addRow(QString(), PrintToFile);
    FileFormat = new QComboBox(this);
    for (int position = 0; position <= pdfPosition; ++position)
        FileFormat->addItem(report::exportType(position).caption);
    FileFormat->setCurrentIndex(pdfPosition);
    FileFormat->setEnabled(false);
    form->addRow(QStringLiteral("File Format"), FileFormat);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    PrintBtn = new QPushButton(QStringLiteral("P&rint"), this);
    PreviewBtn = new QPushButton(QStringLiteral("&Preview"), this);
    PrinterSetupBtn = new QPushButton(QStringLiteral("Printer &Setup"), this);
    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    for (QPushButton* button : { PrintBtn, PreviewBtn, PrinterSetupBtn, CloseBtn })
        buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(PrintBtn, &QPushButton::clicked, this, [this] { guarded([this] { PrintClick(); }); });
    connect(PreviewBtn, &QPushButton::clicked, this, [this] { guarded([this] { PreviewClick(); }); });
    connect(
        PrinterSetupBtn, &QPushButton::clicked, this, [this] { guarded([this] { PrinterSetupClick(); }); });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(PrintToFile, &QCheckBox::toggled, this, [this](bool on) { PrintToFileClick(on); });

    TtbTable& header = data_.RecHeader;
    if (header.State() == TDataSetState::dsEdit || header.State() == TDataSetState::dsInsert)
        header.Post();
    // The change signal is connected after this, so restoring the choice does not start the
    // handler; the explicit call below does.
    ReportChoice->setCurrentIndex(rememberedChoice());
    ReportChoiceChange(ReportChoice->currentIndex());
    connect(ReportChoice, &QComboBox::currentIndexChanged, this,
        [this](int choice) { guarded([this, choice] { ReportChoiceChange(choice); }); });
}

void TPORecPrint::UseReceiptDesign()
{
    reportModule().ReportDesignName = QStringLiteral("PO Order Receipt.crs");
}

void TPORecPrint::ReportChoiceChange(int choice)
{
    TCRPEDM& module = reportModule();
    // When journal 7 has no design, the name already in the module stays in force and the printer
    // is looked up for that one.
    const QString design = JournalDesign(GFDM->sysjrnls, journalOf[choice == 1 ? 1 : 0]).trimmed();
    if (!design.isEmpty()) {
        module.ReportDesignName = design;
    } else if (choice == 1) {
        dialogs().showMessage(QStringLiteral("The format for the Subcontract Payment Certificate has not "
                                             "been setup in data folder settings."));
        // The blocker keeps the reset from starting the handler through the signal as well; the
        // direct call then runs it for row 0. That call cannot come back here, because this branch
        // needs choice 1.
        const QSignalBlocker quiet(ReportChoice);
        ReportChoice->setCurrentIndex(0);
        ReportChoiceChange(0);
        return;
    }
    PrinterName->setText(module.LoadReportPrinterDefaults(module.ReportDesignName));
}

void TPORecPrint::RunReceiptReport(int kind)
{
    TCRPEDM& module = reportModule();
    module.Crpe1.ReportName = module.Settings.ReportFolder + module.ReportDesignName;
    module.Crpe1.PrintDate = ReportDate->date();
    module.Crpe1.SetParameter(QStringLiteral("ReceiptNo"), data_.ReceiptNumber());
    module.EmailTo.clear();
    // A preview ignores a ticked file box, because the file flag needs kind 2 as well.
    module.RunReport(kind, FileFormat->currentIndex(), kind == 2 && PrintToFile->isChecked(), true);
}

void TPORecPrint::PrintClick()
{
    // If the run throws, accept is not reached and the dialog stays open.
    RunReceiptReport(2);
    accept();
}

void TPORecPrint::PreviewClick() { RunReceiptReport(1); }

void TPORecPrint::PrinterSetupClick()
{
    TCRPEDM& module = reportModule();
    PrinterName->setText(module.ReportPrinterSetup(module.ReportDesignName));
}

void TPORecPrint::MakePermanentClick()
{
    TRegistry registry;
    // The row index is stored under the name that rememberedChoice reads.
    if (registry.OpenKey(settingsKey, true))
        registry.WriteInteger(QStringLiteral("PrintOption"), ReportChoice->currentIndex());
}

void TPORecPrint::PrintToFileClick(bool toFile) { FileFormat->setEnabled(toFile); }
