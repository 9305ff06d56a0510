#pragma once
// TPORecAltSup ("Alternate Vendor Addon Setup"): the vendor who bills the
// receipt's current add-on, with that vendor's invoice number and dates
// (the shared alternate-vendor dialog over RECADDCHG).

#include "data/host/forms/AltVendorAddonDialog.h"

class PORecData;

class TPORecAltSup final : public TAltVendorAddonDialog {
    Q_OBJECT
public:
    // Puts the current add-on into edit; an invoice or accounting date more
    // than 10,000 days back (or blank) becomes today.
    explicit TPORecAltSup(PORecData& data, QWidget* parent = nullptr);
};
