#pragma once
// "Pricelist / Job / Vendor Table Maintenance": the price list that applies
// to a job and vendor (ICJOBPRICING), chosen by order entry and pricing.
// Job and vendor are host codes with their pickers (F4 or the drop-down);
// the price list is one of the price-list codes.
#include <functional>

#include <QDialog>

#include "shell/SetupListWindow.h"

class TICJobPricelist final : public TSetupListWindow {
    Q_OBJECT
public:
    explicit TICJobPricelist(TtbDatabase& database, QWidget* parent = nullptr);
    ~TICJobPricelist() override;
    // F4 or the drop-down on the job or vendor column: its picker.
    void PickerClick();
    TtbTable PriceCodes;
    // Shows the modal pickers; tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Closing() override;
};
