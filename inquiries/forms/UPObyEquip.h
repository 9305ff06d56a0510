#pragma once
// TPObyEquip ("Orders by Equipment"): the order lines charged to the host's
// equipment, with their change-order lines. A new window on every choice.

#include "inquiries/forms/UOrdersByMaster.h"

class TPObyEquip final : public TOrdersByMaster {
    Q_OBJECT
public:
    explicit TPObyEquip(QWidget* parent = nullptr);
};
