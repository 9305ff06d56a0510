#pragma once
// TPORecSupDet ("Summary Vendor Details"): the name and address of a
// one-time vendor, entered on the receipt before posting when the receipt's
// vendor is a summary vendor and the receipt has no vendor name.

#include <QDialog>

class PORecData;
class TDBEdit;
class QPushButton;

class TPORecSupDet final : public QDialog {
    Q_OBJECT
public:
    // Works on the receipt window's receipt, which the caller has put into edit.
    TPORecSupDet(PORecData& data, QWidget* parent = nullptr);

    TDBEdit* VendorName = nullptr;
    TDBEdit* Address1 = nullptr;
    TDBEdit* Address2 = nullptr;
    TDBEdit* City = nullptr;
    TDBEdit* State = nullptr;
    TDBEdit* Zip = nullptr;
    QPushButton* OKBtn = nullptr;

    // OK with a blank name warns and keeps the dialog open.
    void done(int result) override;

private:
    PORecData& data_;
};
