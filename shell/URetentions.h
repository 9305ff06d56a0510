#pragma once
// "Retainage Setup": the retainage rules (PORETRULE) of order lines; a
// code is required and unique.
#include "shell/SetupListWindow.h"

class TRetentions final : public TSetupListWindow {
    Q_OBJECT
public:
    explicit TRetentions(TtbDatabase& database, QWidget* parent = nullptr);

protected:
    void Closing() override;
};
