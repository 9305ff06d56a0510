/*
 * Lets the user send invoices to payables and keeps one option of that send in the control table.
 * The constructor loads the option, a click stores it at once, and PostClick combines it with
 * BillingPresent for the send. Only a send that returns normally goes on to the save and import,
 * the held-back list and the closing of the window.
 */
#include "hostexchange/forms/UPostAPIF.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QVBoxLayout>

#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/UKQTXDM.h"
#include "hostexchange/ImportFiles.h"
#include "hostexchange/InvoiceSend.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/MdiWindows.h"
#include "reports/UCRPEDM.h"

namespace {

const QString heldBackMessage = QStringLiteral(
    "The following invoices were not sent as their associated purchase orders\n"
    "have not been posted to job cost at this time or are not committed in job cost.\n\n");

void openControl(TtbTable& control)
{
    control.SetTableName(QStringLiteral("control"));
    OpenControl(control);
}

}

TPostAPIF::TPostAPIF(TGFDM& users, QWidget* parent)
    : TSendFrame(SendKinds::Invoices(), users, parent)
{
    setObjectName(QStringLiteral("TPostAPIF"));
    SendItems = new QCheckBox(QStringLiteral("Send Item Code to AP as Billing Standard Item"), this);
    SendItems->setProperty("helpContext", 1512);
    OptionsLayout().addWidget(SendItems);
    TtbTable control(&QZDM->KQDATA);
    openControl(control);
    SendItems->setChecked(fieldaccess::fieldOf(control, "usebilling").AsBoolean());
    // Hiding the box leaves its stored tick in place, so PostClick must test BillingPresent again:
    // a stored true without billing still sends false.
    SendItems->setVisible(BillingPresent);
    // QCheckBox emits clicked for user action but not for setChecked, so loading the stored value
    // above never writes it back.
    connect(SendItems, &QCheckBox::clicked, this, [this] { guarded([this] { SendItemsClick(); }); });
}

QString TPostAPIF::PickerStartFolder() const
{
    TtbTable control(&QZDM->KQDATA);
    openControl(control);
    return fieldaccess::text(control, "exporttextfile");
}

// Preview and printer setup use the payables posting journal; a later
// Print in the same window uses it too.
void TPostAPIF::BeforePreview()
{
    if (CRPEDM != nullptr)
        CRPEDM->ReportDesignName = QStringLiteral("PO AP Posting Journal.crs");
}

void TPostAPIF::BeforePrinterSetup() { BeforePreview(); }

void TPostAPIF::SendItemsClick()
{
    TtbTable control(&QZDM->KQDATA);
    openControl(control);
    control.Edit();
    fieldaccess::fieldOf(control, "usebilling").SetValue(SendItems->isChecked());
    control.Post();
}

void TPostAPIF::PostClick()
{
    if (KQAPDM == nullptr)
        throw Exception(QStringLiteral("The accounts payable ledger is not available."));
    // Stands ahead of the send, outside the try, so an exception here leaves before any invoice is
    // marked.
    ImportFiles::TestDestination(Destination(), Kind().fileName);

    // A null job cost or tax pointer tells the send that the module is not in use; payables is
    // passed by reference and so was checked above.
    InvoiceSendHost host { *KQAPDM, JCPresent ? KQJCDM : nullptr, TaxInUse() ? KQTXDM : nullptr };
    InvoiceSendResult sent;
    try {
        // Scoped to the try block, so the cursor object is gone before the handler's warning or
        // the import starts.
        const HourglassCursor hourglass;
        InvoiceSend send(
            QZDM->KQDATA, host, [](const QString& message) { dialogs().warning(message); },
            [this](int done, int count) {
                // The maximum goes first because QProgressBar ignores a value outside its range:
                // 150 of 200 would be dropped while the maximum was still 100.
                Progress->setMaximum(count);
                Progress->setValue(done);
            });
        sent = send.Run(BillingPresent && SendItems->isChecked(), FormatSettings::ShortDateFormat());
    } catch (const EAbort&) {
        // Handlers are tried in order, so this one must stay first for an abort to pass on without
        // the rollback warning.
        throw;
    } catch (const Exception& e) {
        // Nothing was marked, so nothing is written or imported; the window stays open.
        Progress->setValue(0);
        dialogs().warning(
            QStringLiteral("An error occurred during posting.  Your database has been rolled back.\n") + e.message());
        return;
    }
    SaveAndImport(sent.lines);
    if (JCPresent && !sent.heldBack.isEmpty())
        dialogs().warning(heldBackMessage + sent.heldBack.join(QLatin1Char('\n')));
    CloseMdiChild(*this);
}

QWidget* CreatePostAPIF(QWidget* owner)
{
    return CreateSendWindow(SendKinds::Invoices(), *GFDM, [owner] { return new TPostAPIF(*GFDM, owner); });
}
