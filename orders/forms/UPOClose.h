#pragma once
// TPOClose: "Close Orders", the window of the close run (rules without a
// display: orders/CloseOrders.h). It lists the committed, receiving and
// partially received orders with two marks, "Close Order" and "Auto CO";
// one button closes the marked orders and gives those marked "Auto CO" a
// change order of their unreceived balance, then the window closes. Only
// one workstation at a time: the window claims posting flag 8 on opening,
// and a second window opened meanwhile is read-only with a warning. The
// expand button beside the list shows the current order's lines in a
// read-only grid under it, named and sized as the host names its codes, with
// the company's default line columns until the user saves a layout.

#include <QWidget>

#include "orders/CloseOrders.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class QAction;
class QPushButton;
class QToolButton;
class TDBGrid;

class TPOClose final : public QWidget {
    Q_OBJECT
public:
    explicit TPOClose(QWidget* parent = nullptr);
    ~TPOClose() override;

    // "&Close Orders and Generate Change Orders".
    void CloseOrdersClick();
    // The list popup's "Automatically select Auto CO": flips the setting.
    void ToggleAutoSelect();
    bool AutoSelect() const { return autoSelect_; }
    // Whether this window holds the single-workstation flag.
    bool HoldsFlag() const { return holdsFlag_; }
    // F1 on a column of the list.
    static int ColumnHelpContext(const QString& field);
    // The expand button: shows the current order's lines, or hides them.
    void ExpandClick();

    TClientDataSet Orders;
    TDBGrid* Grid = nullptr;
    QPushButton* CloseButton = nullptr;
    QAction* AutoSelectItem = nullptr;
    TtbTable pod; // the lines of the current order
    QToolButton* ExpandButton = nullptr;
    TDBGrid* LineGrid = nullptr;

private:
    void PrepareFields();
    void BuildControls();
    void SetFieldRules();
    void MarkValidate(TField& field, const QString& refusal);
    void MarkChange(TField& field);
    void ShowAutoSelectCaption();
    void BuildLineGrid();
    void ShowOrderLines();

    TtbTable view_; // the provider of the list
    TDataSetProvider provider_ { &view_ };
    TDataSource source_;
    TDataSource lineSource_ { &pod };
    bool autoSelect_ = true;
    bool holdsFlag_ = false;
    bool running_ = false; // a close run writes the list's own fields
    bool pairing_ = false; // one mark setting the other
};
