#pragma once
// TPOInquiry ("Order Inquiry"): every live order with its lines, change
// orders and their lines, the receipts posted against it with their lines and
// the supplier invoices of those receipts with their lines. A tree (order,
// receipts, invoices) on the left, five tabs of grids on the right. Read-only
// but for the notes; every way of closing posts a note still being edited, as
// Finish does. One window at a time (the main window's POInquiryOpen).
// The history inquiry (TPOHistInquiry) is this window over the history
// files: its differences are chosen by the files at creation and by the
// note and search steps it replaces.

#include <functional>
#include <memory>

#include <QWidget>

#include "inquiries/POInquiryData.h"

class QDialog;
class QTabWidget;
class TDBGrid;
class TDBTreeView;

class TPOInquiry : public QWidget {
    Q_OBJECT
public:
    // Opens the data on the central data module's database. Throws what
    // opening throws.
    explicit TPOInquiry(QWidget* parent = nullptr);
    ~TPOInquiry() override;

    enum Tab { Orders = 0, LineDetail = 1, ChangeOrders = 2, Receipts = 3, Invoices = 4 };
    void ShowTab(Tab tab);
    Tab CurrentTab() const;

    // Buttons, keys and menu items, callable without clicking.
    virtual void SearchClick();
    void FilterClick();
    void NotesClick();
    void FinishClick();
    void ResetColumnsClick();
    // A title click of the order or line grid.
    void TitleClick(const QString& fieldName);
    // A double click on the order grid: the order's card, read-only.
    virtual void OrderDoubleClick();
    // A typed key for the hidden incremental search on the order list.
    bool TypeSearchKey(QChar key);
    // A tree node was selected (level 0 order, 1 receipt, 2 invoice).
    void TreeChange(int level);

    POInquiryData& Data() { return data_; }
    // How modal dialogs are shown (tests replace it).
    std::function<int(QDialog&)> RunDialog;

    TDBTreeView* TV1 = nullptr;
    QTabWidget* Tabset1 = nullptr;
    TDBGrid* pohgrid = nullptr;
    TDBGrid* podgrid = nullptr;
    TDBGrid* COGrid = nullptr;
    TDBGrid* povardetgrid = nullptr;
    TDBGrid* RecGrid = nullptr;
    TDBGrid* APINGrid = nullptr;

protected:
    TPOInquiry(OrderFiles files, QWidget* parent);

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateGrids();
    void PrepareColumns();
    void FirstUseColumns();
    // The line grid without a saved layout: the company's line columns.
    void LineFirstUseColumns();
    void CreateTree();
    bool History() const;
    void HeaderNote();
    void LineNote();
    void ChangeOrderNote();
    void ChangeOrderLineNote();
    // The notes and files of line (an order or change-order line) in the
    // attachments dialog; nothing without a line.
    void ShowNotesAndFiles(
        const TDataSet& line, TtbTable& notes, TtbTable& files, const QString& noteField, const QString& caption);

    POInquiryData data_;
    bool closedDown_ = false;
};
