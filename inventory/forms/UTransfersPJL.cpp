/*
 * Offers the shipping documents or the posting journal of a transfer batch for printing. The radio
 * choice steers the rest: DocumentChange picks the report design and printer, ProgramTables
 * supplies rows for the journal, and Printed tells the control window that posting may go ahead.
 * The starting choice comes from the registry value that MakePermanent writes.
 */
#include "inventory/forms/UTransfersPJL.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/JournalDesigns.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "inventory/PostingPreview.h"
#include "inventory/forms/UTfrsBtch.h"
#include "platform/settings/Registry.h"
#include "platform/ui/GuardedStep.h"
#include "reports/UCRPEDM.h"

namespace {

const QString transferPrintKey = QStringLiteral("\\Software\\Quorvel\\IVTransferSet\\IvTrans");
const QString transferPrintOption = QStringLiteral("PrintOption");
constexpr int shippingDocumentsJournal = 16;
constexpr int postingJournalJournal = 15;

// A missing key, a missing value or one that cannot be read as an integer gives false, which
// selects the shipping documents. A nonzero integer selects the posting journal.
bool postingJournalIsDefault()
{
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(transferPrintKey) || !registry.ValueExists(transferPrintOption))
        return false;
    try {
        return registry.ReadInteger(transferPrintOption) != 0;
    } catch (const ERegistryException&) {
        return false;
    }
}

}

TTransfersPJL::TTransfersPJL(TTfrsCtrl& control, int batch, QWidget* parent)
    : StockJournalDialog(QStringLiteral("Stock Transfers Posting Journal"), QString(), batch, parent)
    , control_(control)
{
    setObjectName(QStringLiteral("TransfersPJL"));
    // A journal printed in an earlier dialog does not count; the user has to print it again in
    // this one.
    control_.TransferJournalPrinted = false;
    auto* selection = new QGroupBox(QStringLiteral("Document Selection"), this);
    auto* choices = new QVBoxLayout(selection);
    ShippingDocuments = new QRadioButton(QStringLiteral("Shipping Documents"), selection);
    PostingJournal = new QRadioButton(QStringLiteral("Posting Journal"), selection);
    choices->addWidget(ShippingDocuments);
    choices->addWidget(PostingJournal);
    selection->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Make Permanent"), this, [this] { guarded([this] { MakePermanent(); }); });
    connect(selection, &QWidget::customContextMenuRequested, menu,
        [menu, selection](const QPoint& at) { menu->popup(selection->mapToGlobal(at)); });
    Body->addWidget(selection);
    (postingJournalIsDefault() ? PostingJournal : ShippingDocuments)->setChecked(true);
    // Called directly because the signal is connected after the default is set. One connection is
    // enough: the two buttons exclude each other, so PostingJournal toggles on a change in either
    // direction.
    DocumentChange();
    connect(PostingJournal, &QRadioButton::toggled, this, [this] { guarded([this] { DocumentChange(); }); });
}

bool TTransfersPJL::PostingJournalChosen() const { return PostingJournal->isChecked(); }

void TTransfersPJL::DocumentChange()
{
    const QString design = JournalDesign(
        GFDM->sysjrnls, PostingJournalChosen() ? postingJournalJournal : shippingDocumentsJournal)
                               .trimmed();
    // Without a design for the journal the name already held is kept, and the printer is looked up
    // for that name.
    if (!design.isEmpty())
        module_.ReportDesignName = design;
    PName->setText(module_.LoadReportPrinterDefaults(module_.ReportDesignName));
}

void TTransfersPJL::MakePermanent()
{
    TRegistry registry;
    // Passing true creates the key when it is missing. The 1 or 0 written is what
    // postingJournalIsDefault tests.
    if (registry.OpenKey(transferPrintKey, true))
        registry.WriteInteger(transferPrintOption, PostingJournalChosen() ? 1 : 0);
}

void TTransfersPJL::Printed()
{
    // Printing shipping documents neither sets nor clears the flag, so a journal printed before
    // them still counts.
    if (PostingJournalChosen())
        control_.TransferJournalPrinted = true;
}

std::shared_ptr<report::MemoryRowSource> TTransfersPJL::ProgramTables()
{
    if (!PostingJournalChosen())
        return nullptr;
    return inventory::TransferJournalTables(QZDM->KQDATA, Batch());
}
