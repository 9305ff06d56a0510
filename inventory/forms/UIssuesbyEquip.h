#pragma once
// TIssuesbyEquip ("Issues by Equipment"): the stock issues charged to host equipment, each unit with its transactions below it (inventory/forms/UIssuesByMaster.h).

#include "inventory/forms/UIssuesByMaster.h"

class TIssuesbyEquip final : public TIssuesByMaster {
    Q_OBJECT
public:
    explicit TIssuesbyEquip(QWidget* parent = nullptr);
};
