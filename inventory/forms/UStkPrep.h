#pragma once
// TStockPrepare ("Prepare for Physical"): freezes the quantities and unit
// rates of one location just before its stock is counted. The rules are
// inventory/PhysicalCounts.

#include <QWidget>

class QComboBox;
class TQZDM;

class TStockPrepare final : public QWidget {
    Q_OBJECT
public:
    explicit TStockPrepare(TQZDM& module, QWidget* parent = nullptr);

    QComboBox* Location = nullptr;
    // Start: prepares the chosen location and closes the window.
    void SpeedButton1Click();

private:
    TQZDM& module_;
};
