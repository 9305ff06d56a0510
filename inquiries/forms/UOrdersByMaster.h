#pragma once
// TOrdersByMaster: what the windows of orders by job (TPObyJob), by vendor
// (TPObySupplier) and by equipment (TPObyEquip) share: a tree of the host's
// master records with their orders or order lines and change orders or
// change-order lines, the order-line grid and the change-order-line grid, the
// locate and filter dialogs, the incremental search on the master list, the
// record view and Reset Columns. Nothing in them changes data; closing takes
// the filter off the master list.

#include <functional>

#include <QWidget>

#include "inquiries/OrdersByMasterData.h"

class QDialog;
class QStackedWidget;
class QToolBar;
class TDBGrid;
class TDBTreeView;

class TOrdersByMaster : public QWidget {
    Q_OBJECT
public:
    ~TOrdersByMaster() override;

    // Buttons and menu items, callable without clicking.
    void SearchClick();
    void FilterClick();
    void ResetColumnsClick();
    void RecordViewClick();
    void FinishClick();
    // A typed key for the incremental search on the master list.
    bool TypeSearchKey(QChar key);
    // A tree node was selected.
    void TreeChange(int level);

    OrdersByMasterData& Data() { return data_; }
    std::function<int(QDialog&)> RunDialog;

    TDBTreeView* Tree = nullptr;
    QStackedWidget* Grids = nullptr;
    TDBGrid* PODetailGrid = nullptr;
    TDBGrid* POVDGrid = nullptr;
    QToolBar* Tools = nullptr;

protected:
    // window: which master list; caption, the layout sections' prefix
    // ("PObyJob") and the help context.
    TOrdersByMaster(OrdersByMaster window, TDataSet& master, const QString& caption, const QString& name,
        int helpContext, QWidget* parent);
    // The tree's levels for the current mode.
    void BuildTree();
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PrepareColumns();
    bool IsChangeLevel(int level) const { return level == 2; }

    OrdersByMasterData data_;
    bool closedDown_ = false;
};
