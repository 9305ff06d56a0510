/*
 * Lets the user pick one of two invoice documents and prints, previews or exports it for the
 * invoice now shown. The choice is not kept in the dialog: the constructor and DocumentChange put
 * the design into the shared report module, and RunInvoiceReport later reads it from there. The
 * invoice and vendor are read at the moment a report runs. Button clicks and document changes go
 * through guarded steps.
 */
#include "invoices/forms/UAPInvPJL.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/JournalDesigns.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "invoices/APInvData.h"
#include "platform/core/Errors.h"
#include "platform/settings/Registry.h"
#include "platform/ui/GuardedStep.h"
#include "reports/JournalPrintControls.h"
#include "reports/UCRPEDM.h"

namespace {

// The journal of each document: 9 the invoice journal, 28 the company's own report.
constexpr int invoiceJournalOf[] = { 9, 28 };

const QString invoicePrintKey = QStringLiteral("\\Software\\Quorvel\\APInvPrintSet\\APInvoice");
const QString invoicePrintOption = QStringLiteral("PrintOption");

TCRPEDM& invoiceReportModule()
{
    if (CRPEDM == nullptr)
        throw Exception(QStringLiteral("The report module is not available."));
    return *CRPEDM;
}

// Any stored value but 1 becomes 0, so the result is a valid index into invoiceJournalOf: a stored
// 7 gives 0. The key is opened read-only, since looking up the choice has no need to write.
int rememberedInvoiceDocument()
{
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(invoicePrintKey) || !registry.ValueExists(invoicePrintOption))
        return 0;
    try {
        return registry.ReadInteger(invoicePrintOption) == 1 ? 1 : 0;
    } catch (const ERegistryException&) {
        return 0;
    }
}

QString ownInvoiceReportName()
{
    TtbTable& descriptions = QZDM->sysdesc;
    const TableScope scope(descriptions);
    descriptions.First();
    const QString name = descriptions.IsEmpty()
        ? QString()
        : descriptions.FieldByName(QStringLiteral("apinvuserrpt")).AsString().trimmed();
    return name.isEmpty() ? QStringLiteral("Custom report") : name;
}

}

TAPInvPJL::TAPInvPJL(APInvData& data, QWidget* parent)
    : QDialog(parent)
    , data_(data)
{
    setObjectName(QStringLiteral("APInvPJL"));
    setWindowTitle(QStringLiteral("AP Print Invoice"));
    // Called for its check alone: without the report module the constructor throws before it
    // builds any controls.
    invoiceReportModule();
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    DocumentSelection = new QComboBox(this);
    DocumentSelection->addItems({ QStringLiteral("Invoice Journal"), ownInvoiceReportName() });
    form->addRow(QStringLiteral("Document Selection"), DocumentSelection);
    // Copies the returned set of controls into this dialog's JournalPrintControls base. PrintBtn,
    // PrinterName and the others are set from here on, so the connections below have to come after
    // it.
    static_cast<JournalPrintControls&>(*this) = AddJournalPrintControls(*this, *layout, *form);
    connect(PrintBtn, &QPushButton::clicked, this, [this] { guarded([this] { PrintClick(); }); });
    connect(PreviewBtn, &QPushButton::clicked, this, [this] { guarded([this] { PreviewClick(); }); });
    connect(
        PrinterSetupBtn, &QPushButton::clicked, this, [this] { guarded([this] { PrinterSetupClick(); }); });

    // Set before the change signal is connected, so restoring the choice does not run
    // DocumentChange and write it back to the registry.
    DocumentSelection->setCurrentIndex(rememberedInvoiceDocument());
    TCRPEDM& module = invoiceReportModule();
    const QString design
        = JournalDesign(GFDM->sysjrnls, invoiceJournalOf[DocumentSelection->currentIndex()]).trimmed();
    if (!design.isEmpty())
        module.ReportDesignName = design;
    // The printer is looked up by design, so the design has to be settled first.
    PrinterName->setText(module.LoadReportPrinterDefaults(module.ReportDesignName));
    connect(DocumentSelection, &QComboBox::currentIndexChanged, this,
        [this](int choice) { guarded([this, choice] { DocumentChange(choice); }); });
}

void TAPInvPJL::showEvent(QShowEvent* event)
{
    // Every showing starts again from today's date, even if another date was picked earlier.
    ReportDate->setDate(QDate::currentDate());
    QDialog::showEvent(event);
}

void TAPInvPJL::DocumentChange(int choice)
{
    TCRPEDM& module = invoiceReportModule();
    // Any choice but 1 counts as the invoice journal, including the -1 a combo box reports when
    // nothing is selected, which keeps the index in range.
    const QString design = JournalDesign(GFDM->sysjrnls, invoiceJournalOf[choice == 1 ? 1 : 0]).trimmed();
    if (!design.isEmpty())
        module.ReportDesignName = design;
    PrinterName->setText(module.LoadReportPrinterDefaults(module.ReportDesignName));
    TRegistry registry;
    if (registry.OpenKey(invoicePrintKey, true))
        registry.WriteInteger(invoicePrintOption, choice == 1 ? 1 : 0);
}

void TAPInvPJL::RunInvoiceReport(int kind)
{
    TCRPEDM& module = invoiceReportModule();
    // Folder and design name are joined as they stand, so the separator must already be in one of
    // them.
    module.Crpe1.ReportName = module.Settings.ReportFolder + module.ReportDesignName;
    module.Crpe1.PrintDate = ReportDate->date();
    const QString invoice = data_.InvoiceNumber();
    const QString vendor = data_.Vendor();
    // First and last get the same value, which narrows the report's range to this one invoice; the
    // vendor below works the same way.
    module.Crpe1.SetParameter(QStringLiteral("First Invoice"), invoice);
    module.Crpe1.SetParameter(QStringLiteral("Last Invoice"), invoice);
    module.Crpe1.SetParameter(QStringLiteral("FirstVendor"), vendor);
    module.Crpe1.SetParameter(QStringLiteral("LastVendor"), vendor);
    // The module is shared, so an address set for another report could otherwise still be there.
    module.EmailTo.clear();
    // The file box counts only when printing (kind 2); a preview ignores it even when ticked.
    module.RunReport(kind, FileFormat->currentIndex(), kind == 2 && PrintToFile->isChecked(), true);
}

void TAPInvPJL::PrintClick()
{
    RunInvoiceReport(2);
    // Reached only when the report ran without an exception; otherwise the dialog stays open for
    // another try.
    accept();
}

void TAPInvPJL::PreviewClick() { RunInvoiceReport(1); }

void TAPInvPJL::PrinterSetupClick()
{
    TCRPEDM& module = invoiceReportModule();
    PrinterName->setText(module.ReportPrinterSetup(module.ReportDesignName));
}
