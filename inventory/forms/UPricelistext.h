#pragma once
// TPricelistext ("Price Breaks"): the breaks of the item price being edited
// in the price list window, as unit prices or as discounts off a base. The
// values go into that row; the price list window stores it.

#include <vector>

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLabel;
class TDataSource;
class TDBEdit;

class TPricelistext final : public QDialog {
    Q_OBJECT
public:
    // prices: the item price row in edit or insert state; baseCaptions: the
    // captions of user fields 3 to 6.
    TPricelistext(TDataSource& prices, const QStringList& baseCaptions, QWidget* parent = nullptr);

    // Price state (breaktype 1): unit prices editable, discounts and their
    // basis disabled; discount state the reverse.
    void ShowPriceState(bool prices);
    bool InPriceState() const { return priceState_; }

    QButtonGroup* BreakType = nullptr;
    QComboBox* BaseField = nullptr;
    QLabel* BaseLabel = nullptr;
    std::vector<TDBEdit*> Quantities, Prices, Discounts;

private:
    TDataSource& prices_;
    bool priceState_ = false;
};
