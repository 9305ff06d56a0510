/*
 * Runs the item picker over read-only tables of its own, set up from those of the central data
 * module. showEvent restores the stored order and view, and ShowView then decides which list or
 * tree is visible and what searchField_ holds. Typed text goes through the Search callback to
 * SearchItem, which uses that field, so the field, the table index and the view have to change
 * together. On OK, done first settles a search that found nothing; Closing writes the chosen item
 * to the globals and stores the settings.
 */
#include "data/forms/UItemLookup.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include "data/DialogSettings.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/ItemClassTree.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBTreeView.h"
#include "platform/ui/IncrementalSearch.h"

QString ItemLookupVendor;
QString LookupItemCode;
QString LookupItemDesc;

namespace {

const QString settingsSection = QStringLiteral("ItemList");
constexpr int minimumCodeWidth = 10;

// Only points view at the table of shared and does not open it: the callers set index or lookup
// fields as needed and call Open themselves.
void openView(TtbTable& view, const TtbTable& shared)
{
    view.SetDatabase(shared.Database());
    view.SetTableName(shared.TableName());
    view.SetReadOnly(true);
}

}

TItemLookup::TItemLookup(QWidget* parent)
    : TLookupDialog(parent)
    , SearchBy(new QComboBox(this))
{
    setObjectName(QStringLiteral("ItemLookup"));
    setWindowTitle(QStringLiteral("Item Lookup"));
    SetUpperCaseSearch(true);
    SearchLabel->setText(QStringLiteral("Search for"));
    SearchBy->addItems({ QStringLiteral("Code"), QStringLiteral("Description"), QStringLiteral("Class") });

    openView(Items, QZDM->Items);
    Items.SetIndexFieldNames(QStringLiteral("ItemCode"));
    Items.Open();
    openView(DescribedItems, QZDM->Items);
    DescribedItems.Open();
    openView(VendorItems, QZDM->SupplierItems);
    // A vendor row takes its description and class from DescribedItems by item code, which is why
    // that table is opened first.
    VendorItems.AddLookupField(QStringLiteral("itemdescription"), TFieldType::ftString, 50, &DescribedItems,
        QStringLiteral("itemcode"), QStringLiteral("itemcode"), QStringLiteral("itemdescription"));
    VendorItems.AddLookupField(QStringLiteral("class"), TFieldType::ftString, 10, &DescribedItems,
        QStringLiteral("itemcode"), QStringLiteral("itemcode"), QStringLiteral("class"));
    // The supplier leads the index so that a range can pick out one vendor; within it the rows run
    // by item code, the order a code search needs.
    VendorItems.SetIndexFieldNames(QStringLiteral("supplier;itemcode"));
    Classes = std::make_unique<ItemClassTree>(
        *QZDM->Items.Database(), QZDM->ubICCat.TableName(), QZDM->Items.TableName(), this);

    auto* view = new QGroupBox(QStringLiteral("View"), this);
    auto* viewRow = new QHBoxLayout(view);
    auto* viewGroup = new QButtonGroup(view);
    const char* const captions[] = { "&All Items", "&Vendors Items ", "&Items by Class" };
    for (int i = 0; i < 3; ++i) {
        ViewButtons[i] = new QRadioButton(QLatin1String(captions[i]), view);
        // Ids run from 1 to match ItemView, while ViewButtons counts from 0: VendorsItems is id 2
        // and ViewButtons[1].
        viewGroup->addButton(ViewButtons[i], i + 1);
        viewRow->addWidget(ViewButtons[i]);
    }
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("Search by"), this));
    searchRow->addWidget(SearchBy);
    searchRow->addStretch();
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    // The positions count the rows of the base dialog's layout plus those just inserted, so these
    // three inserts must stay in this order.
    layout->insertLayout(1, searchRow);
    layout->insertWidget(3, Classes->Tree, 1);
    layout->insertWidget(4, view);

    RememberLastItem = new QAction(QStringLiteral("Remember Last Item"), this);
    RememberLastItem->setCheckable(true);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(RememberLastItem);

    // searchField_ is read at each search, so a change of order or view needs no new callback.
    Search = [this](TDataSet& list, const QString& text) { return SearchItem(list, searchField_, text); };
    // activated fires only on a user's choice, so the setCurrentIndex in SearchByChange does not
    // store a setting or run this again.
    connect(SearchBy, &QComboBox::activated, this, [this](int order) {
        SearchByChange(order);
        WriteDialogSetting(settingsSection, QStringLiteral("Sort"), QString::number(order));
        SearchEdit->setFocus();
    });
    connect(viewGroup, &QButtonGroup::idClicked, this, [this](int id) { ShowView(ItemView(id)); });
    Grid->View().installEventFilter(this);
    Classes->Tree->installEventFilter(this);
    connect(Classes->Tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (Classes->ItemSelected())
            accept();
    });
    RestoreFormPlacement(*this);
}

TItemLookup::~TItemLookup()
{
    SaveFormPlacement(*this);
    // Closed before DescribedItems, which its lookup fields read from.
    VendorItems.Close();
    DescribedItems.Close();
    Items.Close();
}

bool TItemLookup::SearchItem(TDataSet& list, const QString& field, const QString& text)
{
    return SearchPartial(list, field, text);
}

// Uses the first sysdesc record, or 0 when there is none. A stored 6 or an empty table gives 10; a
// stored 16 stays 16.
int TItemLookup::ItemCodeWidth()
{
    TtbTable& captions = QZDM->sysdesc;
    const TableScope scope(captions);
    captions.First();
    const int stored = captions.IsEmpty() ? 0 : captions.FieldByName(QStringLiteral("itemcodes")).AsInteger();
    return std::max(stored, minimumCodeWidth);
}

// Each entry is field, width and title parted by tabs, such as "itemcode", 16, "Item Code". The
// description leads only when searchColumnFirst is set and the order is not by code.
void TItemLookup::setListColumns(bool searchColumnFirst)
{
    const QString code = QStringLiteral("itemcode\t%1\tItem Code").arg(ItemCodeWidth());
    const QString description = QStringLiteral("itemdescription\t30\tDescription");
    const QString itemClass = QStringLiteral("class\t10\tClass");
    if (searchColumnFirst && order_ != ByCode)
        Grid->SetSelected({ description, code, itemClass });
    else
        Grid->SetSelected({ code, description, itemClass });
}

void TItemLookup::SearchByChange(int order)
{
    static const char* const indexes[] = { "ItemCode", "ItemDescription", "class" };
    static const char* const fields[] = { "itemcode", "itemdescription", "class" };
    // Any value outside 0 to 2 falls to ByClass, which keeps the index into the two arrays in
    // range: 7 and -1 both become 2.
    order_ = order >= ByCode && order <= ByClass ? order : ByClass;
    SearchBy->setCurrentIndex(order_);
    Items.SetIndexFieldNames(QLatin1String(indexes[order_]));
    // The vendor list stays in item-code order whatever is chosen here, so its search field and
    // columns are left alone.
    if (view_ != VendorsItems) {
        searchField_ = QLatin1String(fields[order_]);
        setListColumns(true);
    }
}

void TItemLookup::ShowView(ItemView view)
{
    // Without a vendor there is nothing to set a range on, so the request becomes the all-items
    // list.
    if (view == VendorsItems && ItemLookupVendor.isEmpty())
        view = AllItems;
    view_ = view;
    ViewButtons[view - 1]->setChecked(true);
    const bool tree = view == ItemsByClass;
    Grid->setVisible(!tree);
    Classes->Tree->setVisible(tree);
    SearchLabel->setVisible(!tree);
    SearchEdit->setVisible(!tree);
    SearchBy->setEnabled(view == AllItems);
    if (tree) {
        // The tree is filled the first time it is shown; later switches reuse its nodes.
        if (Classes->Tree->topLevelItemCount() == 0)
            Classes->Tree->Rebuild();
        Classes->Tree->setFocus();
        return;
    }
    if (view == VendorsItems) {
        if (!VendorItems.Active())
            VendorItems.Open();
        // The same vendor at both ends leaves only that vendor's rows. The range is set on every
        // switch, as the global may have changed since the last one.
        VendorItems.SetRange({ ItemLookupVendor }, { ItemLookupVendor });
        SetLookupSource(&dsVendorItems);
        searchField_ = QStringLiteral("itemcode");
        setListColumns(false);
    } else {
        SetLookupSource(&dsItems);
        // Brings back the index and the search field of the current order, since the vendor view
        // sets searchField_ to the item code. The next call then puts the code column first again.
        SearchByChange(order_);
        setListColumns(false);
    }
    SearchEdit->setFocus();
}

void TItemLookup::showEvent(QShowEvent* event)
{
    TLookupDialog::showEvent(event);
    ViewButtons[VendorsItems - 1]->setVisible(!ItemLookupVendor.isEmpty());
    const QString sort = ReadDialogSetting(settingsSection, QStringLiteral("Sort"), QStringLiteral("0"));
    // Must be set before ShowView, which applies order_ to the all-items list.
    order_ = sort == QLatin1String("0") ? ByCode : sort == QLatin1String("1") ? ByDescription : ByClass;
    // Before any choice was stored the picker offers the vendor's items
    // (the all-items list when there is no vendor).
    const QString view = ReadDialogSetting(settingsSection, QStringLiteral("View"), QStringLiteral("2"));
    ShowView(view == QLatin1String("3")  ? ItemsByClass
            : view == QLatin1String("2") ? VendorsItems
                                         : AllItems);
    if (view_ != ItemsByClass)
        setListColumns(true);

    const QString lastItem = ReadDialogSetting(settingsSection, QStringLiteral("LastItem"));
    TDataSet* list = Grid->DataSet();
    // A remembered item goes before a preset search text, and that goes before starting on the
    // first row.
    if (!lastItem.isEmpty()) {
        RememberLastItem->setChecked(true);
        if (list && view_ != ItemsByClass)
            list->Locate(QStringLiteral("itemcode"), lastItem, loCaseInsensitive);
    } else if (SearchOnShow) {
        SearchOnShow = false;
        SetSearchText(PresetSearchText.toUpper());
    } else if (list && view_ != ItemsByClass) {
        list->First();
    }
}

void TItemLookup::chooseFromTree()
{
    LookupItemCode = Classes->ItemCode;
    LookupItemDesc = Classes->ItemDescription;
}

bool TItemLookup::itemExists(const QString& code)
{
    // The view behind the lookup fields: the list shown stays where it is.
    DescribedItems.Refresh();
    return DescribedItems.Locate(QStringLiteral("itemcode"), code, loCaseInsensitive);
}

// Returning without calling a base done keeps the picker open. That happens after a missed search,
// unless the caller takes new codes, the search is by item code and no item has the code;
// itemExists stands last so that the table is read only when the other two hold.
void TItemLookup::done(int result)
{
    if (result == Accepted && view_ != ItemsByClass && SearchMissed()) {
        // A code no item has is handed back only to a caller that offers to
        // add it; any other missed text keeps the picker open.
        const QString typed = SearchEdit->text().trimmed();
        if (!TakesNewItemCode || searchField_ != QLatin1String("itemcode") || itemExists(typed))
            return;
        // The list's current row is not the typed item, so the code comes from the edit and
        // QDialog::done is called directly.
        LookupItemCode = typed;
        LookupItemDesc.clear();
        QDialog::done(result);
        return;
    }
    TLookupDialog::done(result);
}

void TItemLookup::Closing(int result)
{
    if (result == Accepted) {
        if (view_ == ItemsByClass) {
            chooseFromTree();
        } else if (TDataSet* list = Grid->DataSet(); list && !list->IsEmpty()) {
            LookupItemCode = list->FieldByName(QStringLiteral("itemcode")).AsString();
            LookupItemDesc = list->FieldByName(QStringLiteral("itemdescription")).AsString();
        }
        WriteDialogSetting(settingsSection, QStringLiteral("View"), QString::number(view_));
        // An unticked box stores an empty text, which showEvent reads as nothing to remember.
        WriteDialogSetting(settingsSection, QStringLiteral("LastItem"),
            RememberLastItem->isChecked() ? LookupItemCode : QString());
    }
}

bool TItemLookup::TakesSearchCharacter(QChar c) const
{
    return c.isLetterOrNumber() || QStringLiteral("-/_~").contains(c);
}

// Returning true swallows the key. In the tree, Enter is swallowed even on a class node, so it
// closes the picker only when an item is selected.
bool TItemLookup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == Classes->Tree) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (Classes->ItemSelected())
                    accept();
                return true;
            }
            if (key->key() == Qt::Key_Delete) {
                SearchEdit->clear();
                return true;
            }
            return false;
        }
        // Delete empties the search in every view, from the list as well.
        if (watched == &Grid->View() && key->key() == Qt::Key_Delete) {
            SearchEdit->clear();
            return true;
        }
        // Moves the cursor to the end without selecting, so the Backspace, which is passed on,
        // works on the last character.
        if (watched == SearchEdit && key->key() == Qt::Key_Backspace)
            SearchEdit->end(false);
        if (watched == SearchEdit && key->key() == Qt::Key_Delete) {
            SearchEdit->clear();
            return true;
        }
    }
    return TLookupDialog::eventFilter(watched, event);
}
