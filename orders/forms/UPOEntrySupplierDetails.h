#pragma once
// "Vendor Details": the vendor name and address printed on a document (the
// order's header fields), the host vendor's two contacts, the vendor's
// alternate addresses to take instead, and "Insurance" (the host vendor's
// insurance blocks). Past pending, the name is read-only and no alternate
// address can be chosen.

#include <functional>

#include <QDialog>

#include "orders/VendorDetails.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class QPushButton;
class TDBEdit;
class TDBLookupCombo;

// What the dialog shows and where a chosen address goes.
struct SupplierDetailsRequest {
    TDataSource* header = nullptr; // the record whose vendor address is shown and edited
    QString vendor; // the host vendor (key form)
    bool readOnly = false; // past pending: no name change, no alternate address
    VendorAddressFields fields; // the header's field names
    // Stores a chosen alternate address (header and ship-to code together);
    // throws to refuse, and the dialog shows why.
    std::function<void(const AlternateAddress&)> chooseAddress;
    // Shows the insurance dialog; default: ShowSupplierInsurance.
    std::function<int(QDialog&)> run;
};

class TPOEntrySupplierDetails final : public QDialog {
    Q_OBJECT
public:
    TPOEntrySupplierDetails(
        TtbDatabase& database, const SupplierDetailsRequest& request, QWidget* parent = nullptr);

    // The address of the alternate-address list's current row is chosen.
    void AlternateAddressChosen();
    void InsuranceClick();

    TtbTable ShipTo;
    TDataSource DSShipTo { &ShipTo };
    TDBEdit* VendorName = nullptr;
    TDBLookupCombo* AlternateAddressBox = nullptr;
    QPushButton* InsuranceBtn = nullptr;

private:
    SupplierDetailsRequest request_;
};

// Shows the vendor details of request modally (order entry, the return
// authorities' vendor dialog); database holds APVSHIPTO (the central
// module's KQDATA). request.run, when set, shows the dialog instead of exec.
int ShowSupplierDetails(QWidget* parent, TtbDatabase& database, const SupplierDetailsRequest& request);
