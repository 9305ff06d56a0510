#pragma once
// TRAInquiry: "Return Authorization Inquiry", a read-only child window that
// shows return authorities with what happened to them: the headers, the
// lines of the current RA, the receipts that took it with their lines and
// the supplier invoices that hold those receipts with their lines. A new
// window on every choice; nothing in it changes data.

#include <QWidget>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class QMenu;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TDBGrid;

class TRAInquiry final : public QWidget {
    Q_OBJECT
public:
    // Opens the data sets on the central data module's database. Throws what
    // opening them throws.
    explicit TRAInquiry(QWidget* parent = nullptr);
    ~TRAInquiry() override;

    enum Page { Headers = 0, Lines = 1, Receipts = 2, Invoices = 3 };
    void ShowPage(Page page);
    // The tree: the RA nodes, filled one level at a time as they open.
    void FillTree();
    void ExpandNode(QTreeWidgetItem* node);
    void NodeSelected(QTreeWidgetItem* node);
    // A title click of the headers grid: sorts by RA number, vendor, status
    // or job; any other column answers "Unable to sort by this column".
    void HeaderTitleClick(const QString& fieldName);
    // Search: the first RA with a field that begins with the text (any case).
    bool SearchHeaders(const QString& text);
    void SearchClick();
    // Filter: the RAs of one vendor (empty shows all).
    void FilterClick();
    // Typing: the incremental search over the headers in their current order.
    void TypeSearchKey(const QString& key);

    TtbTable RAHeader, RADetail, RecTrans, APINTrans;
    TDataSource dsRAHeader { &RAHeader };
    TDataSource dsRADetail { &RADetail };
    TDataSource dsRecTrans { &RecTrans };
    TDataSource dsAPINTrans { &APINTrans };
    QTreeWidget* Tree = nullptr;
    QTabWidget* Pages = nullptr;
    TDBGrid* HeaderGrid = nullptr;
    TDBGrid* LineGrid = nullptr;
    TDBGrid* ReceiptGrid = nullptr;
    TDBGrid* InvoiceGrid = nullptr;
    QString SearchText;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TDBGrid* NewGrid(TDataSource& source, const char* layoutKey);
    QMenu* PopupMenu(TDBGrid* grid, const std::vector<std::pair<const char*, Page>>& items);
    void PrepareColumns();
    // The item and the user fields of lines and headers take the company's
    // custom descriptions (SYSDESC itemcoden, itemcodes, raduser1..4,
    // rahuser1..4) when set.
    void CaptionFromCustomDescriptions();
    void ResetLineColumns();
};
