#pragma once
// TRequGenPO ("Generate Orders from Requisitions"): the ranges, the kind of
// orders and the grouping of one order run. The lists, the checks of a range
// box and the stored settings are the rules' (ReqOrderOptions.h); the dialog
// lays them out and hands the chosen options back.

#include <array>

#include <QDialog>

#include "requisitions/ReqOrderOptions.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class TRequDM;

class TRequGenPO final : public QDialog {
    Q_OBJECT
public:
    // FormCreate: the range lists from the requisition's open order lines,
    // the subcontract right, the stored settings.
    explicit TRequGenPO(TRequDM& dm, QWidget* parent = nullptr);

    // The order-type boxes are exclusive: checking one clears the others.
    void CreatePOsClick();
    void CreateSubsClick();
    void CreateMixedClick();
    // Leaving a range box; whether its text was accepted.
    bool RangeBoxExit(QComboBox* box);
    // "&OK": refuses without an order type, else saves and closes.
    void BitBtn2Click();
    // The options of the run, read from the boxes.
    ReqOrderOptions Options() const;
    // Saves the settings (also when the dialog closes in any other way).
    void FormClose();

    struct RangeRow {
        QComboBox* First = nullptr;
        QComboBox* Last = nullptr;
    };
    RangeRow Vendors, Jobs, CostCodes;
    std::array<RangeRow, kWbsRanges> WBS;
    QDateEdit* FirstDate = nullptr;
    QDateEdit* LastDate = nullptr;
    QCheckBox* SeparateOrders = nullptr;
    QCheckBox* CreatePOs = nullptr;
    QCheckBox* CreateSubs = nullptr;
    QCheckBox* CreateMixed = nullptr;
    QComboBox* VendorType = nullptr;
    QPushButton* OkButton = nullptr;

protected:
    void done(int result) override;

private:
    RangeRow AddRangeRow(class QGridLayout* grid, int row, const QString& label, const QStringList& entries,
        ReqRangeKind kind);
    void MakeExclusive(QCheckBox* checked);

    ReqOrderRangeLists lists_;
    bool subcontractsAllowed_ = false;
};
