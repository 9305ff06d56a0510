#pragma once
// "Autogenerate Change Orders": the orders a receipt completed with a value
// difference, their change values and what became of each. The receipt
// posting creates the form, fills the list and either runs the generation
// at once or shows the form, whose "Generate " button runs it and closes.
// Everything the form does is the work of orders::AutoChangeOrders; the
// form shows the list and writes rolled-back failures to the error log.

#include <QDialog>

#include "orders/AutoChangeOrders.h"

class QTableWidget;

class TPOVarAuto final : public QDialog {
    Q_OBJECT
public:
    explicit TPOVarAuto(QWidget* owner = nullptr);

    orders::AutoChangeOrders& Data() { return data_; }
    // The caller's rows after the header row.
    void AddOrder(const QString& order, double changeValue);

    // Callable without showing the form.
    void GenerateChangeOrders();
    void CloseOutUnitRateOrders();
    void MarkOrderComplete(const QString& order);
    // "Generate ": the generation, then the form closes.
    void GenerateClick();

    QTableWidget* Orderlist = nullptr;

private:
    void ShowList();

    orders::AutoChangeOrders data_;
};
