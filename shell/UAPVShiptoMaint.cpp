#include "shell/UAPVShiptoMaint.h"

#include <QAction>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "data/host/UKQAPDM.h"
#include "data/host/forms/UVendorLookup.h"
#include "platform/core/Errors.h"
#include "platform/ui/ApplicationErrors.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ToolBar.h"
#include "shell/SetupTableRules.h"

TAPVShiptoMaint::TAPVShiptoMaint(TtbDatabase& database, QWidget* parent)
    : QWidget(parent)
    , ShipTo(&database)
{
    setObjectName(QStringLiteral("APVShiptoMaint"));
    setWindowTitle(QStringLiteral("Vendor Details - Alternate Addresses"));
    setAttribute(Qt::WA_DeleteOnClose);
    ShipTo.SetTableName(QStringLiteral("apvshipto"));
    ShipTo.SetIndexName(QStringLiteral(" 0 - vendorid+shiptocode"));
    // Moving to another address makes its vendor the current one.
    ShipTo.AfterScroll = [this](TDataSet& dataSet) {
        const QString vendor = dataSet.FieldByName(QStringLiteral("vendorid")).AsString();
        if (!vendor.isEmpty() && vendor != CurrentVendor) {
            CurrentVendor = vendor;
            VendorBox->setText(vendor.trimmed());
            ShowVendor();
        }
    };
    auto* tools = new TToolBar(this);
    const auto add = [&](const QString& text, const QString& hint, auto step) {
        QAction* action = tools->addAction(text);
        action->setToolTip(hint);
        connect(action, &QAction::triggered, this, [step] { guarded(step); });
        return action;
    };
    QAction* closeAction
        = add(QStringLiteral("Close"), QStringLiteral("Close Window"), [this] { CloseMdiChild(*this); });
    closeAction->setShortcut(Qt::Key_F3);
    addAction(closeAction);
    AddAction = add(QStringLiteral("Add"), QStringLiteral("Add new record"), [this] { AddClick(); });
    AddAction->setEnabled(false);
    add(QStringLiteral("Save"), QStringLiteral("Save Record"), [this] { SaveClick(); });
    add(QStringLiteral("First"), QStringLiteral("First record"), [this] { ShipTo.First(); });
    add(QStringLiteral("Prior"), QStringLiteral("Previous record"), [this] { ShipTo.Prior(); });
    add(QStringLiteral("Next"), QStringLiteral("Next record"), [this] { ShipTo.Next(); });
    add(QStringLiteral("Last"), QStringLiteral("Last record"), [this] { ShipTo.Last(); });
    add(QStringLiteral("Delete"), QStringLiteral("Delete record"), [this] { DeleteClick(); });
    add(QStringLiteral("Help"), QStringLiteral("Help"), [] { ShowHelpContext(1660); });

    auto* vendorPanel = new QGroupBox(this);
    auto* vendorForm = new QFormLayout(vendorPanel);
    VendorBox = new QLineEdit(vendorPanel);
    VendorBox->setObjectName(QStringLiteral("Vendor"));
    VendorBox->installEventFilter(this);
    connect(VendorBox, &QLineEdit::editingFinished, this, [this] { guarded([this] { VendorExit(); }); });
    vendorForm->addRow(QStringLiteral("Supplier Code"), VendorBox);
    VendorAddress = new QLabel(vendorPanel);
    VendorAddress->setObjectName(QStringLiteral("VendorAddress"));
    vendorForm->addRow(QStringLiteral("Supplier Name"), VendorAddress);

    auto* addressPanel = new QGroupBox(this);
    auto* addressForm = new QFormLayout(addressPanel);
    const std::pair<const char*, const char*> fields[] = { { "Code", "shiptocode" }, { "Name", "shiptoname" },
        { "Address 1", "shiptoadd1" }, { "Address 2", "shiptoadd2" }, { "City", "shiptocity" },
        { "State", "shiptostate" }, { "Post/Zip", "shiptozip" }, { "Phone", "shiptophone" },
        { "Fax", "shiptofax" }, { "Email", "shiptoemail" }, { "Reference", "ubdref" },
        { "Contact 1", "contact1" }, { "Contact 2", "contact2" } };
    for (const auto& [caption, field] : fields) {
        auto* edit = new TDBEdit(addressPanel);
        edit->setObjectName(QLatin1String(field));
        edit->SetDataSource(&DSShipTo);
        edit->SetDataField(QLatin1String(field));
        if (QLatin1String(field) == QLatin1String("shiptocode"))
            edit->SetReadOnly(true);
        addressForm->addRow(QLatin1String(caption), edit);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tools);
    layout->addWidget(vendorPanel);
    layout->addWidget(addressPanel, 1);
    ShipTo.Open();
}

void TAPVShiptoMaint::ShowVendor()
{
    if (KQAPDM == nullptr || CurrentVendor.isEmpty()) {
        VendorAddress->clear();
        return;
    }
    TtbTable& vendors = KQAPDM->KQSUPPLIERS;
    if (!vendors.Active())
        vendors.Open();
    const QVariant values = vendors.Lookup(
        QStringLiteral("VENDOR"), CurrentVendor, QStringLiteral("VNAME;VADDR1;VADDR2;VCITY;VSTATE;VZIP"));
    QStringList lines;
    for (const QVariant& value : values.toList())
        if (!value.toString().trimmed().isEmpty())
            lines << value.toString().trimmed();
    VendorAddress->setText(lines.join(QLatin1Char('\n')));
}

void TAPVShiptoMaint::VendorExit()
{
    AddAction->setEnabled(true);
    const QString entry = VendorBox->text();
    if (entry.trimmed().isEmpty())
        return;
    const QString vendor = FindHostVendor(entry);
    if (vendor.isEmpty()) {
        dialogs().showMessage(QStringLiteral("Supplier ") + entry + QStringLiteral(" not set up."));
        return;
    }
    CurrentVendor = vendor;
    ShipTo.CheckBrowseMode();
    ShipTo.SetRange({ vendor }, { vendor });
    ShowVendor();
}

void TAPVShiptoMaint::VendorPickerClick()
{
    if (KQAPDM == nullptr)
        return;
    TVendorLookup picker(this);
    if (RunDialog(picker) != QDialog::Accepted)
        return;
    VendorBox->setText(LookupVendorCode.trimmed());
    VendorExit();
}

void TAPVShiptoMaint::AddClick()
{
    if (CurrentVendor.isEmpty() || VendorBox->text().trimmed().isEmpty())
        return;
    const bool copy
        = dialogs().confirmYesNo(QStringLiteral("Do you want to add a new supplier alternative address?"));
    AppendShipTo(ShipTo, CurrentVendor, copy);
}

void TAPVShiptoMaint::SaveClick()
{
    if (ShipTo.State() != TDataSetState::dsInsert && ShipTo.State() != TDataSetState::dsEdit)
        return;
    ShipTo.Post();
    dialogs().information(QStringLiteral("Alternate address added successfully."));
}

void TAPVShiptoMaint::DeleteClick()
{
    if (ShipTo.State() == TDataSetState::dsInsert) {
        ShipTo.Cancel();
        return;
    }
    if (ShipTo.IsEmpty()
        || !dialogs().confirmYesNo(
            QStringLiteral("Are you sure you want to delete this record?"), MessageKind::Warning))
        return;
    ShipTo.Delete();
}

bool TAPVShiptoMaint::KeepNewAddressOnClose()
{
    if (ShipTo.State() != TDataSetState::dsInsert)
        return true;
    switch (dialogs().ask(MessageKind::Confirmation,
        QStringLiteral("Do you want to save the new alternate address before closing?"),
        DialogButton::Yes | DialogButton::No | DialogButton::Cancel)) {
    case DialogButton::Yes:
        ShipTo.Post();
        return true;
    case DialogButton::No:
        ShipTo.Cancel();
        return true;
    default:
        return false;
    }
}

void TAPVShiptoMaint::closeEvent(QCloseEvent* event)
{
    try {
        if (!KeepNewAddressOnClose()) {
            event->ignore();
            return;
        }
        StoreOrDropPendingRow(ShipTo, ShipTo.State() == TDataSetState::dsEdit);
    } catch (...) {
        event->ignore();
        handleApplicationException(std::current_exception());
        return;
    }
    event->accept();
}

bool TAPVShiptoMaint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == VendorBox && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4) {
        guarded([this] { VendorPickerClick(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
