#pragma once
// "Receipt Delivery Conditions": the conditions a receipt line records
// (RECDELCOND), numbered by the file and shown in description order.
#include "shell/SetupListWindow.h"

class TRecDelCond final : public TSetupListWindow {
    Q_OBJECT
public:
    explicit TRecDelCond(TtbDatabase& database, QWidget* parent = nullptr);

protected:
    void Closing() override;
};
