#pragma once
// TPriceCodes ("Price Codes"): the price list codes and descriptions in one
// grid. It opens on a new blank code; closing stores or drops the pending
// one and refreshes the price list windows' lists of codes. The rules are
// inventory/PriceListRules.

#include "shell/SetupListWindow.h"

class TPriceCodes final : public TSetupListWindow {
    Q_OBJECT
public:
    explicit TPriceCodes(TtbDatabase& database, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Closing() override;
};
