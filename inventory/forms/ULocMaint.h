#pragma once
// TLocMaint ("Location Setup"): the stock locations in one grid: code,
// description, GL prefix picked from the host's deepest prefix level, the
// location's order-number prefix and next number, address and references,
// tax group and the match with a service-management stock location. The
// grid's layout is kept per user; its indicator button opens a record view
// of the location. The rules are inventory/LocationRules.

#include <functional>

#include "shell/SetupListWindow.h"

class QDialog;

class TLocMaint final : public TSetupListWindow {
    Q_OBJECT
public:
    explicit TLocMaint(TtbDatabase& database, QWidget* parent = nullptr);

    // The record view of the current location with every grid column.
    void RecordViewClick();
    std::function<int(QDialog& dialog)> RunDialog;

protected:
    void Closing() override;
};
