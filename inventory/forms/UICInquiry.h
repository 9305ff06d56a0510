#pragma once
// TICInquiry ("Item Inquiry"): every item with its stock by location, the
// transactions of each item and location, its archived transactions,
// alternates and set components, the order lines naming it and its vendor
// items. A tree (item, location, transaction) on the left, seven tabs of
// grids below; nothing in it changes data. One window at a time (the main
// window's ICInquiryOpen).

#include <functional>

#include <QWidget>

#include "inventory/ItemInquiryData.h"

class QDialog;
class QLabel;
class QTabWidget;
class TDBGrid;
class TDBTreeView;

class TICInquiry final : public QWidget {
    Q_OBJECT
public:
    explicit TICInquiry(QWidget* parent = nullptr);
    ~TICInquiry() override;

    enum Tab { Items, AlternatesAndSets, Locations, Transactions, History, OrderDetail, VendorDetail };
    void ShowTab(int tab);
    int CurrentTab() const;

    void SearchClick();
    void FilterClick();
    void FinishClick();
    // A title click of the Items grid.
    void TitleClick(const QString& fieldName);
    // A typed key for the hidden incremental search on the items.
    bool TypeSearchKey(QChar key);
    // A tree node was selected (0 item, 1 location, 2 transaction).
    void TreeChange(int level);

    inventory::ItemInquiryData& Data() { return data_; }
    std::function<int(QDialog&)> RunDialog;

    TDBTreeView* fcDBTreeView1 = nullptr;
    QTabWidget* TabSet1 = nullptr;
    QLabel* CurrentItem = nullptr;
    TDBGrid* ItemGrid = nullptr;
    TDBGrid* AltGrid = nullptr;
    TDBGrid* SetGrid = nullptr;
    TDBGrid* LocGrid = nullptr;
    TDBGrid* TransGrid = nullptr;
    TDBGrid* HistTrans = nullptr;
    TDBGrid* podgrid = nullptr;
    TDBGrid* vendordetail = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateGrids();
    void PrepareColumns();
    void ShowCurrentItem();

    inventory::ItemInquiryData data_;
};
