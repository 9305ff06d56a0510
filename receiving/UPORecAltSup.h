#pragma once
// TPORecAltSup ("Alternate Vendor Addon Setup"): the vendor who bills the
// receipt's current add-on, with that vendor's invoice number and dates.

#include <functional>

#include <QDialog>

#include "platform/db/DataSource.h"

class PORecData;
class QLabel;
class QPushButton;
class TDBDateEdit;
class TDBEdit;

class TPORecAltSup final : public QDialog {
    Q_OBJECT
public:
    // Puts the current add-on into edit; an invoice or accounting date more
    // than 10,000 days back (or blank) becomes today.
    explicit TPORecAltSup(PORecData& data, QWidget* parent = nullptr);

    // The vendor's name beside the box when the code is a host vendor.
    void ShowVendorName();
    // "...", F4 in the vendor box: the vendor picker.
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

    // OK with a vendor and no invoice number: "Invoice Number is required."
    // and the dialog stays; Cancel in that state clears the vendor.
    void done(int result) override;

private:
    // Writes what the boxes hold into the add-on.
    void UpdateRecord();

    PORecData& data_;
    TDataSource source_;
};
