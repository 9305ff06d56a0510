#pragma once
// TAddIVItem ("New Item"): adds a stock item with the least information when
// a line names an item code the item master does not hold yet. The new record
// is appended to the central module's item table when the dialog is created
// (costing method 1, the company's default tax group, the first item class)
// and posted by OK; Cancel cancels it. A failed post shows the table's error
// and leaves the record unposted and the dialog open.

#include <functional>

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TAddIVItem final : public QDialog {
    Q_OBJECT
public:
    // Assumes the central data module (QZDM); itemCode is the new item's code.
    explicit TAddIVItem(const QString& itemCode, QWidget* parent = nullptr);
    ~TAddIVItem() override;

    // Posts the item and closes with OK; refuses a tax group the host does
    // not have ("Tax Group not valid ,...") with EAbort after its message.
    void OKClick();
    // The item classes window, shown modally; the class list is read again
    // afterwards. The caller supplies the window (it lives in the shell).
    std::function<void()> OpenItemClasses;
    void ItemClassClick();

    void reject() override;

    QLineEdit* Item = nullptr;
    QLineEdit* Description = nullptr;
    QComboBox* ItemClass = nullptr;
    QComboBox* CostingMethod = nullptr;
    QComboBox* TaxGroup = nullptr;
    QLabel* TaxGroupLabel = nullptr;
    QLineEdit* MostRecentCost = nullptr;
    QPushButton* ItemClassBtn = nullptr;

private:
    void fillClasses();
};
