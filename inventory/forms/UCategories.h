#pragma once
// TCategories ("Item Classes"): the item classes in one grid, with their
// stock, revenue and cost-of-goods-sold accounts picked from the host's
// ledger, their tax group and the service-management switch. The rules are
// inventory/ItemClassRules; the window only lays them out.

#include "shell/SetupListWindow.h"

class TCategories final : public TSetupListWindow {
    Q_OBJECT
public:
    explicit TCategories(TtbDatabase& database, QWidget* parent = nullptr);

protected:
    void Closing() override;
};
