/*
 * Shows one vendor's name and address for a request and offers two ways on: taking an alternate
 * address and looking at the insurance. The address edits are bound to the record behind
 * request.header, so what is typed goes into that record and the dialog keeps no copy of it. The
 * alternate list reads a ship-to table of the dialog's own; an accepted row goes through
 * AlternateAddressChosen to the request's callback. The request's run function, when set, shows
 * this dialog and is handed on for the insurance dialog.
 */
#include "orders/forms/UPOEntrySupplierDetails.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "orders/forms/UPOEntrySupplierIns.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"

// The request is copied into request_, but request.header stays a plain pointer, so the data
// source must outlive the dialog.
TPOEntrySupplierDetails::TPOEntrySupplierDetails(
    TtbDatabase& database, const SupplierDetailsRequest& request, QWidget* parent)
    : QDialog(parent)
    , ShipTo(&database)
    , request_(request)
{
    setObjectName(QStringLiteral("POEntrySupplierDetails"));
    setWindowTitle(QStringLiteral("Vendor Details"));
    ShipTo.SetTableName(QStringLiteral("apvshipto"));
    // The range set after Open names a value for vendorid alone, the first column of this index,
    // so all ship-to codes of the vendor fall inside it.
    ShipTo.SetIndexName(QStringLiteral(" 0 - vendorid+shiptocode"));
    ShipTo.SetReadOnly(true);
    ShipTo.Open();
    // The vendor's own addresses only: a range on the key, which no code
    // can widen as a quote inside a filter text could.
    ShipTo.SetRange({ request_.vendor }, { request_.vendor });

    auto* addressBox = new QGroupBox(this);
    auto* form = new QFormLayout(addressBox);
    const VendorAddressFields& fields = request_.fields;
    const auto bound = [&](const QString& caption, const QString& field) {
        auto* edit = new TDBEdit(addressBox);
        edit->setObjectName(field);
        edit->SetDataSource(request_.header);
        edit->SetDataField(field);
        form->addRow(caption, edit);
        return edit;
    };
    VendorName = bound(QStringLiteral("Name"), fields.name);
    // Past pending the name alone is locked among these edits; address, phone, fax and email get
    // no read-only flag here.
    VendorName->SetReadOnly(request_.readOnly);
    bound(QString(), fields.address1);
    bound(QString(), fields.address2);
    bound(QString(), fields.address3);
    bound(QStringLiteral("State"), fields.state);
    bound(QStringLiteral("Zip"), fields.zip);
    bound(QStringLiteral("Phone No"), fields.phone);
    bound(QStringLiteral("Fax No"), fields.fax);
    bound(QStringLiteral("Email "), fields.email);

    AlternateAddressBox = new TDBLookupCombo(addressBox);
    AlternateAddressBox->setObjectName(QStringLiteral("AlternateAddress"));
    AlternateAddressBox->SetLookupSource(&DSShipTo);
    AlternateAddressBox->LookupField = QStringLiteral("shiptocode");
    AlternateAddressBox->SetSelected(
        { QStringLiteral("shiptocode\t10\tShip to Code"), QStringLiteral("shiptoname\t25\tVendor Name"),
            QStringLiteral("shiptoadd1\t40\tAddress 1"), QStringLiteral("shiptoadd2\t40\tAddress 2") });
    AlternateAddressBox->setEnabled(!request_.readOnly);
    connect(AlternateAddressBox, &TDBLookupCombo::closedUp, this, [this](bool accepted) {
        if (accepted)
            guarded([this] { AlternateAddressChosen(); });
    });
    form->addRow(QStringLiteral("Alternate Address"), AlternateAddressBox);

    auto* contacts = new QGroupBox(QStringLiteral("Contacts"), this);
    auto* contactForm = new QFormLayout(contacts);
    const QStringList values = HostVendorContacts(request_.vendor);
    // HostVendorContacts must give at least four values, since at() does not accept an index past
    // the end. They alternate: n = 0 and 2 are names, 1 and 3 phones, shown in Contact1 to
    // Contact4.
    for (int n = 0; n < 4; ++n) {
        auto* edit = new QLineEdit(values.at(n), contacts);
        edit->setObjectName(QStringLiteral("Contact%1").arg(n + 1));
        edit->setReadOnly(true);
        contactForm->addRow(n % 2 == 0 ? QStringLiteral("Name") : QStringLiteral("Phone"), edit);
    }

    InsuranceBtn = new QPushButton(QStringLiteral("Insurance"), this);
    InsuranceBtn->setToolTip(QStringLiteral("Vendor Insurance Details"));
    connect(InsuranceBtn, &QPushButton::clicked, this, [this] { guarded([this] { InsuranceClick(); }); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help, this);
    buttons->addButton(InsuranceBtn, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { guarded([] { ShowHelpContext(1660); }); });
    auto* close = new QAction(this);
    close->setShortcut(Qt::Key_F3);
    connect(close, &QAction::triggered, this, &QDialog::accept);
    addAction(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(addressBox);
    layout->addWidget(contacts);
    layout->addWidget(buttons);
    resize(460, sizeHint().height());
}

// Runs the checks itself because it is public and can be called while the list is disabled. An
// empty list or a request without chooseAddress changes nothing.
void TPOEntrySupplierDetails::AlternateAddressChosen()
{
    if (request_.readOnly || ShipTo.IsEmpty() || !request_.chooseAddress)
        return;
    const AlternateAddress address = ReadAlternateAddress(ShipTo);
    // The callback comes first: when it throws to refuse, SetValue is skipped and the list box
    // does not take on the refused code.
    request_.chooseAddress(address);
    AlternateAddressBox->SetValue(address.code);
}

void TPOEntrySupplierDetails::InsuranceClick() { ShowSupplierInsurance(this, request_.vendor, request_.run); }

int ShowSupplierDetails(QWidget* parent, TtbDatabase& database, const SupplierDetailsRequest& request)
{
    TPOEntrySupplierDetails dialog(database, request, parent);
    return request.run ? request.run(dialog) : dialog.exec();
}
