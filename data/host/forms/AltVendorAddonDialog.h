#pragma once
// The dialog of the vendor who bills an add-on charge on an invoice of its
// own (an alternate vendor): the vendor, with its host name beside it, that
// vendor's invoice number, the amount, the invoice and accounting dates, all
// of the current add-on row. Receipts and invoices each show it under their
// own title (TPORecAltSup, TAltSupplierAddon).
//
// OK with a vendor and no invoice number says "Invoice Number is required."
// and stays; Cancel in that state clears the vendor.

#include <functional>
#include <optional>

#include <QDialog>

#include "platform/db/DataSource.h"

class QLabel;
class QPushButton;
class TDBDateEdit;
class TDBEdit;
class TtbTable;

class TAltVendorAddonDialog : public QDialog {
    Q_OBJECT
public:
    // Puts addon (its current row) into edit; vendorField names its vendor.
    TAltVendorAddonDialog(TtbTable& addon, const char* vendorField, QWidget* parent = nullptr);

    // The vendor's host name beside the box ("" when not a host vendor).
    void ShowVendorName();
    // "...", F4 in the vendor box: the vendor picker; the row takes the
    // chosen vendor.
    void VendorLookupClick();
    // The vendor picker; nothing when cancelled. Default: the host picker.
    std::function<std::optional<QString>()> PickVendor;

    TDBEdit* Vendor = nullptr;
    QPushButton* VendorLookupBtn = nullptr;
    QLabel* VendorName = nullptr;
    TDBEdit* InvoiceNo = nullptr;
    TDBEdit* Amount = nullptr;
    TDBDateEdit* InvoiceDate = nullptr;
    TDBDateEdit* AcctDate = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    void done(int result) override;

protected:
    TtbTable& addon_;

private:
    // Writes what the boxes hold into the row.
    void UpdateRecord();

    QString vendorField_;
    TDataSource source_;
};
