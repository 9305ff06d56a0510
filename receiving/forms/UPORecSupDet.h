#pragma once
// TPORecSupDet ("Summary Vendor Details"): the name and address of a
// one-time vendor, entered on the receipt before posting when the receipt's
// vendor is a summary vendor and the receipt has no vendor name.

#include "data/forms/SummaryVendorDialog.h"

class PORecData;

class TPORecSupDet final : public TSummaryVendorDialog {
    Q_OBJECT
public:
    // Works on the receipt window's receipt, which the caller has put into edit.
    explicit TPORecSupDet(PORecData& data, QWidget* parent = nullptr);
};
