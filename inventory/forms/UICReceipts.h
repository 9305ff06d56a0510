#pragma once
// TICReceipts ("Stock Receipts"): the lines of one stock receipt batch, a
// child window beside "Stock Receipts Control". A click on the title of
// Location, Invoice No, Date, PO Number, Del Doc or Vendor carries that
// column down into new lines ("*" before its title); "Tfr &WIP" switches to
// goods coming back from work in progress, valued at internal cost plus
// mark-up. Both choices last for the program run. The line rules are
// inventory/StockReceiptLines.

#include <memory>

#include <QHash>

#include "inventory/StockReceiptLines.h"
#include "inventory/forms/StockLinesWindow.h"

class TICReceipts final : public StockLinesWindow {
    Q_OBJECT
public:
    TICReceipts(int batch, std::function<void()> closed, QWidget* parent = nullptr);
    ~TICReceipts() override;

    // "Tfr &WIP" / "Receipts".
    void WipClick();
    // A click on a column title: the carry-down of one of the six columns.
    void TitleClick(const QString& field);
    QString ColumnTitle(const QString& field) const;

    QAction* WipAction = nullptr;
    std::unique_ptr<inventory::ReceiptLineRules> Rules;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showWipColumns();
    void setColumnTitle(const QString& field, const QString& title);
    void columnEntered(const QString& field);
    int carryColumnOf(const QString& field) const;

    inventory::ReceiptCarryDown& carry_;
    std::array<bool, inventory::ReceiptCarryDown::ColumnCount> armed_ {};
    QHash<QString, QString> hiddenTitles_;
};
