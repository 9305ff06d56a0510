#pragma once
// TAPInvSupDet ("Summary Vendor Details"): the name and address of a
// summary vendor on the invoice header, asked for by posting when the
// invoice's vendor is a summary vendor and the header has no vendor name.
// One OK button.

#include "data/forms/SummaryVendorDialog.h"

class APInvData;

class TAPInvSupDet final : public TSummaryVendorDialog {
    Q_OBJECT
public:
    // Works on the invoice window's header, which the caller has put into edit.
    explicit TAPInvSupDet(APInvData& data, QWidget* parent = nullptr);
};
