#pragma once
// TPriceList ("Price List Maintenance"): the item prices and class discounts
// of one price list at a time, chosen in "Price List". The tool bar's
// navigator works on the grid of the page shown; "&Price Breaks" opens the
// breaks of the item price at hand; "Export/Import List" exchanges the list
// with a spreadsheet. The rules are inventory/PriceListRules.

#include <functional>

#include <QDialog>
#include <QWidget>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class QAction;
class QComboBox;
class QPushButton;
class QTabWidget;
class TDBGrid;
class TDBNavigator;

class TPriceList final : public QWidget {
    Q_OBJECT
public:
    explicit TPriceList(TtbDatabase& database, QWidget* parent = nullptr);
    ~TPriceList() override;

    // Shows the list whose code is chosen; both pages follow it.
    void ShowPriceList(const QString& code);
    QString CurrentPriceList() const;
    // Reads the codes again (the Price Codes window closed), keeping the
    // list shown when it still exists.
    void RefreshPriceCodes();

    void PriceBreaksClick();
    void ExportImportClick();
    void PriceCodesClick();
    // The item picker on the Item Code column.
    void PickItemClick();

    TtbDatabase& Database;
    TtbTable Codes;
    TDataSource DSCodes { &Codes };
    TtbTable Prices;
    TDataSource DSPrices { &Prices };
    TtbTable Discounts;
    TDataSource DSDiscounts { &Discounts };
    TtbTable Items;
    TtbTable Classes;

    QComboBox* PriceListBox = nullptr;
    QPushButton* PriceCodesButton = nullptr;
    QTabWidget* Pages = nullptr;
    TDBGrid* PriceGrid = nullptr;
    TDBGrid* DiscountGrid = nullptr;
    TDBNavigator* Navigator = nullptr;
    QAction* ExitAction = nullptr;
    QAction* PriceBreaksAction = nullptr;
    QAction* ExportImportAction = nullptr;
    QAction* HelpAction = nullptr;

    // Shows the modal dialogs (price breaks, exchange, picker); tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void LoadPriceCodes();
    TDBGrid* ShownGrid() const;
};
