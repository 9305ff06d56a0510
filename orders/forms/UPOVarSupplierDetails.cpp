/*
 * Edits the vendor address directly on the order header that the change-order window also uses, so
 * there is no separate copy to bring back on OK. A read-only table of the vendor's alternate
 * addresses feeds a drop-down list; accepting a row there copies it into the same header, and the
 * bound edits belong to that record. The code here puts the header into edit state but does not
 * post it. The contacts are fetched once and are for reading only.
 */
#include "orders/forms/UPOVarSupplierDetails.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "orders/POVarData.h"
#include "orders/VendorDetails.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"

namespace {

constexpr int povarVendorDetailsHelp = 800;

}

// ShipTo takes its database from the parameter because it is initialised before data_. The vendor
// is read once here, so the address list stays with this vendor for the life of the dialog.
TPOVarSupplierDetails::TPOVarSupplierDetails(POVarData& data, QWidget* parent)
    : QDialog(parent)
    , ShipTo(data.poheader.Database())
    , data_(data)
    , vendor_(fieldaccess::text(data.poheader, "supplier"))
{
    setObjectName(QStringLiteral("POVarSupplierDetails"));
    setWindowTitle(QStringLiteral("Vendor Details"));
    ShipTo.SetTableName(QStringLiteral("apvshipto"));
    // The range set below needs this index: vendorid is its first part, so giving the vendor alone
    // covers all of its ship-to codes.
    ShipTo.SetIndexName(QStringLiteral(" 0 - vendorid+shiptocode"));
    ShipTo.SetReadOnly(true);
    ShipTo.Open();
    // The vendor's own addresses: a range on the key, which no code can
    // widen as a quote inside a filter text could.
    ShipTo.SetRange({ vendor_ }, { vendor_ });

    auto* addressBox = new QGroupBox(this);
    auto* form = new QFormLayout(addressBox);
    // The edit is named after its field, so it can be found by that name. The address lines pass
    // an empty caption and so stand unlabelled below the name.
    const auto bound = [&](const QString& caption, const char* field) {
        auto* edit = new TDBEdit(addressBox);
        edit->setObjectName(QLatin1String(field));
        edit->SetDataSource(&data_.dspoheader);
        edit->SetDataField(QLatin1String(field));
        form->addRow(caption, edit);
    };
    bound(QStringLiteral("Name"), "supname");
    bound(QString(), "supadd1");
    bound(QString(), "supadd2");
    bound(QString(), "supadd3");
    bound(QStringLiteral("Fax No"), "supfaxno");
    bound(QStringLiteral("Phone No"), "supphone");
    bound(QStringLiteral("Email "), "supemail");

    AltAddLst = new TDBLookupCombo(addressBox);
    AltAddLst->setObjectName(QStringLiteral("AltAddLst"));
    AltAddLst->SetLookupSource(&DSShipTo);
    AltAddLst->LookupField = QStringLiteral("shiptocode");
    AltAddLst->SetSelected({ QStringLiteral("shiptoname\t25\tVendor Name"),
        QStringLiteral("shiptoadd1\t30\tVendor Address"), QStringLiteral("shiptoadd2\t30\tVendor Address"),
        QStringLiteral("shiptoadd3\t30\tVendor Address") });
    AltAddLst->OnDropDown = [this] { AltAddLstDropDown(); };
    // Closing the list without a choice must leave the order's address alone.
    connect(AltAddLst, &TDBLookupCombo::closedUp, this, [this](bool accepted) {
        if (accepted)
            guarded([this] { AltAddLstCloseUp(); });
    });
    form->addRow(QStringLiteral("Alternate Address"), AltAddLst);

    auto* contacts = new QGroupBox(QStringLiteral("Contact Details"), this);
    auto* contactForm = new QFormLayout(contacts);
    // The list must hold at least four entries, in the order name, phone, name, phone: even
    // positions get the caption Name, odd ones Phone.
    const QStringList values = HostVendorContacts(vendor_);
    for (int n = 0; n < 4; ++n) {
        auto* edit = new QLineEdit(values.at(n), contacts);
        edit->setObjectName(QStringLiteral("Contact%1").arg(n + 1));
        edit->setReadOnly(true);
        contactForm->addRow(n % 2 == 0 ? QStringLiteral("Name") : QStringLiteral("Phone"), edit);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
        [] { guarded([] { ShowHelpContext(povarVendorDetailsHelp); }); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(addressBox);
    layout->addWidget(contacts);
    layout->addWidget(buttons);
    // Taken last, because the height hint is right only once all boxes are in the layout.
    setFixedSize(460, sizeHint().height());
}

// Reads the rows again so that addresses added while the dialog is open appear in the list.
void TPOVarSupplierDetails::AltAddLstDropDown() { ShipTo.Refresh(); }

void TPOVarSupplierDetails::AltAddLstCloseUp()
{
    // Without this, a vendor with no alternate addresses would get the order's address overwritten
    // from a row that does not exist.
    if (ShipTo.IsEmpty())
        return;
    TDataSet& header = data_.poheader;
    // A header already being edited or inserted keeps its state and its pending changes; only a
    // browsing one has to be opened for editing.
    if (header.State() == TDataSetState::dsBrowse)
        header.Edit();
    PutChangeOrderVendorAddress(header, ReadAlternateAddress(ShipTo));
}
