#pragma once
// "Vendor Details" of change-order entry: the vendor name and address the
// change order's purchase order carries (edited in place on the window's
// order header and stored with its next post), the host vendor's two
// contacts, and the vendor's alternate addresses to take instead.

#include <QDialog>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class POVarData;
class TDBLookupCombo;

class TPOVarSupplierDetails final : public QDialog {
    Q_OBJECT
public:
    TPOVarSupplierDetails(POVarData& data, QWidget* parent = nullptr);

    // Dropping the alternate-address list down: the vendor's rows, read afresh.
    void AltAddLstDropDown();
    // The list's current row becomes the order's vendor address.
    void AltAddLstCloseUp();

    TtbTable ShipTo;
    TDataSource DSShipTo { &ShipTo };
    TDBLookupCombo* AltAddLst = nullptr;

private:
    POVarData& data_;
    QString vendor_;
};
