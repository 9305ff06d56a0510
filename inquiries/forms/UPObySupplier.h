#pragma once
// TPObySupplier ("Purchase Orders by Vendor"): the live orders under the
// host's vendors (the vendor list of inquiries, not the one order entry
// uses). One window at a time (the main window's PObySupplierOpen).

#include "inquiries/forms/UOrdersByMaster.h"

class TPObySupplier final : public TOrdersByMaster {
    Q_OBJECT
public:
    explicit TPObySupplier(QWidget* parent = nullptr);
};
