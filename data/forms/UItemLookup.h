#pragma once
// TItemLookup ("Item Lookup"): picks a stock item from the list of all items,
// the list of one vendor's items, or the tree of item classes. The search
// order, the view and (with "Remember Last Item" ticked) the last item chosen
// are remembered per user in the "ItemList" picker settings. Every typed
// character moves the list by a keyed search, never by reading the item file.

#include <memory>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"
#include "platform/ui/LookupDialog.h"

class ItemClassTree;
class QAction;
class QComboBox;
class QRadioButton;

// Input: the vendor whose items may be shown; empty offers no vendor view.
extern QString ItemLookupVendor;
// The chosen item; written only when the dialog closes with OK.
extern QString LookupItemCode;
extern QString LookupItemDesc;

class TItemLookup final : public TLookupDialog {
    Q_OBJECT
public:
    enum ItemView { AllItems = 1, VendorsItems = 2, ItemsByClass = 3 };
    enum SearchOrder { ByCode = 0, ByDescription = 1, ByClass = 2 };

    // Assumes the central data module (QZDM).
    explicit TItemLookup(QWidget* parent = nullptr);
    ~TItemLookup() override;

    // A text to search for when shown (with SearchOnShow), as the order entry
    // line grid passes what was typed into the item cell.
    QString PresetSearchText;
    bool SearchOnShow = false;
    // OK on an item code that no item has, typed into the search of a code
    // list, closes the picker with that code (LookupItemDesc empty), for a
    // caller whose record then offers to add the item. Without it the picker
    // stays open on such a code.
    bool TakesNewItemCode = false;

    void SearchByChange(int order);
    void ShowView(ItemView view);
    ItemView CurrentView() const { return view_; }
    // Moves list to the first item whose field begins with text, ignoring
    // case; false (and the list unmoved) when none does. Keyed: the cost does
    // not grow with the number of items when field leads the list's order.
    static bool SearchItem(TDataSet& list, const QString& field, const QString& text);
    // The width of the item-code column: SYSDESC itemcodes, at least 10.
    static int ItemCodeWidth();

    void done(int result) override;

    QComboBox* SearchBy = nullptr;
    QRadioButton* ViewButtons[3] = { nullptr, nullptr, nullptr };
    QAction* RememberLastItem = nullptr;
    TtbTable Items, VendorItems, DescribedItems;
    TDataSource dsItems { &Items };
    TDataSource dsVendorItems { &VendorItems };
    std::unique_ptr<ItemClassTree> Classes;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool TakesSearchCharacter(QChar c) const override;
    void Closing(int result) override;

private:
    void setListColumns(bool searchColumnFirst);
    // Whether the item master holds code (any case).
    bool itemExists(const QString& code);
    void chooseFromTree();

    ItemView view_ = AllItems;
    int order_ = ByCode;
    QString searchField_ = QStringLiteral("itemcode");
};
