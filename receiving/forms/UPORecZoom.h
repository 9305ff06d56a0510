#pragma once
// TPORecZoom ("PO Receipt Detail"): the current order line of the receipt.
// "Receipt Info" (in front) shows what was ordered and received to date and
// takes this receipt's delivery condition, quantity, unit, factor, rate,
// value and stocking units under the receipt line rules, with the line's
// actual and liability tax; the order line's own information pages (job
// cost, item, alternates, locations, set, equipment) follow, as the order
// entry's line zoom shows them.

#include <functional>
#include <memory>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class PORecData;
class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;
class TDBEdit;
class TPODetailZoom;

class TPORecZoom final {
public:
    // Assumes the receipt window's current order line; the receipt line of
    // that line, when there is one, is current in data.RecTrans.
    TPORecZoom(PORecData& data, QWidget* parent);
    ~TPORecZoom();
    TPORecZoom(const TPORecZoom&) = delete;
    TPORecZoom& operator=(const TPORecZoom&) = delete;

    QDialog& Dialog();
    // Whether the tax boxes are shown: the host splits taxes by type and the
    // line's receipt line has a tax group and a tax.
    bool TaxShown() const;
    // "..." beside the taxes: the distribution of the line's receipt line.
    void DistributeTaxesClick();

    QWidget* ReceiptInfo = nullptr;
    QLabel* OrderedQuantity = nullptr;
    QLabel* OrderedValue = nullptr;
    QLabel* ReceivedQuantity = nullptr;
    QLabel* ReceivedValue = nullptr;
    QComboBox* Condition = nullptr;
    TDBEdit* Quantity = nullptr;
    QComboBox* Unit = nullptr;
    TDBEdit* Factor = nullptr;
    TDBEdit* Rate = nullptr;
    TDBEdit* Value = nullptr;
    TDBEdit* StockUnits = nullptr;
    QLabel* Description = nullptr;
    QLabel* ActualTax = nullptr;
    QLabel* TaxLiability = nullptr;
    QPushButton* DistributeBtn = nullptr;
    // The tax split dialog; the receipt window's own by default.
    std::function<void()> DistributeLineTax;

private:
    void ShowFigures();
    QWidget* CreateReceiptInfo(QWidget* parent);

    PORecData& data_;
    std::unique_ptr<TPODetailZoom> zoom_;
    TtbTable conditions_;
};
