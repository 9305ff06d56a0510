/*
 * Shows the stock items in a tree of item, location and transaction beside seven tabs of grids,
 * all fed by the tables in data_. Choosing a tree node brings up the tab of its level, and the
 * item label follows the item table's scrolling. The constructor opens the tables, builds the
 * grids, prepares their columns and only then gives the tree its levels. Sorting and filtering
 * change the item table and then rebuild the tree, while keys typed in the tree are caught by
 * eventFilter and search the items.
 */
#include "inventory/forms/UICInquiry.h"

#include <QLabel>
#include <QMdiArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "data/GridCaptions.h"
#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "data/host/KQGlobals.h"
#include "inquiries/InquiryColumns.h"
#include "inquiries/forms/InquiryGrids.h"
#include "inquiries/forms/UFieldValueDialog.h"
#include "platform/db/Field.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBTreeView.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/MdiWindows.h"

namespace {

const QString icInquiryLayouts = QStringLiteral("Software\\Quorvel\\Inv");
// Only the history grid keeps its layout here; the other grids with a stored layout use the path
// above.
const QString icHistoryLayouts = QStringLiteral("Software\\Quorvel\\Inv\\iteminq");

TDBGrid* inventoryGrid(QWidget* parent, TDataSource& source, const QString& registryPath, const QString& section)
{
    // Gives the grid a place to store its layout. AltGrid and SetGrid are made without this
    // helper, and PrepareColumns neither loads nor saves theirs.
    TDBGrid* grid = NewInquiryGrid(parent, source, section);
    grid->SetLayoutKey(registryPath, section);
    return grid;
}

QStringList jobColumns(bool jobCost, const QStringList& more)
{
    // The job fields go after the given ones: the five first-use transaction fields become nine
    // when Job Cost is in use.
    QStringList fields = more;
    if (jobCost)
        fields << QStringLiteral("job") << QStringLiteral("extra") << QStringLiteral("costcode")
               << QStringLiteral("category");
    return fields;
}

// The company's names of the item user fields and the item code.
void captionItemFields(TDataSet& items)
{
    // Each pair is an item field and the sysdesc field holding its caption. The numbers do not run
    // in parallel: a3 takes icuser7, while m1 takes icuser3.
    const std::pair<const char*, const char*> userFields[] = { { "a1", "icuser1" }, { "a2", "icuser2" },
        { "a3", "icuser7" }, { "a4", "icuser8" }, { "m1", "icuser3" }, { "m2", "icuser4" }, { "d1", "icuser5" },
        { "d2", "icuser6" }, { "surfaceareaperuom", "icuser9" } };
    // Without an open, filled description table the labels stay as DescribeColumns left them.
    if (!QZDM || !QZDM->sysdesc.Active() || QZDM->sysdesc.IsEmpty())
        return;
    for (const auto& [field, description] : userFields) {
        const TField* name = QZDM->sysdesc.FindField(QLatin1String(description));
        TField* target = items.FindField(QLatin1String(field));
        // A blank name keeps the standard label, so a column does not end up without a title.
        if (name != nullptr && target != nullptr && !name->AsString().trimmed().isEmpty())
            target->SetDisplayLabel(name->AsString().trimmed());
    }
}

}

TICInquiry::TICInquiry(QWidget* parent)
    : QWidget(parent)
    , RunDialog([](QDialog& dialog) { return dialog.exec(); })
    , data_(QZDM->KQDATA)
{
    setObjectName(QStringLiteral("ICInquiry"));
    setWindowTitle(QStringLiteral("Item Inquiry"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 460);

    auto* layout = new QVBoxLayout(this);
    QToolBar* tools = AddListToolBar(
        *this, *layout, data_.ICMaster, [this] { SearchClick(); }, [this] { FilterClick(); }, 2700);
    CurrentItem = new QLabel(tools);
    tools->addWidget(CurrentItem);

    fcDBTreeView1 = new TDBTreeView(this);
    TabSet1 = new QTabWidget(this);
    TabSet1->setTabPosition(QTabWidget::South);
    AddTreeAndGrids(*this, *layout, fcDBTreeView1, TabSet1, [this] { FinishClick(); });

    // This order is needed: the grids are built on the tables in data_, and PrepareColumns works
    // on both the grids and the tables' fields.
    data_.Open();
    CreateGrids();
    PrepareColumns();
    fcDBTreeView1->Images = InquiryTreeImages();
    // Picks the picture by depth: items get 0, locations 6 and transactions 4.
    fcDBTreeView1->OnCalcNodeAttributes
        = [](TreeNodeAttributes& node) { node.imageIndex = node.level == 0 ? 0 : node.level == 1 ? 6 : 4; };
    // The order of these levels is what TreeChange relies on to choose a tab. An item node joins
    // its two fields with the separator, as in "A100 - Bolt".
    fcDBTreeView1->SetLevels({ { &data_.dsICMaster, { QStringLiteral("itemcode"), QStringLiteral("itemdescription") },
                                   QStringLiteral(" - ") },
        { &data_.dsICLocs, { QStringLiteral("location") } }, { &data_.dsICTrans, { QStringLiteral("TType") } } });
    fcDBTreeView1->OnChange = [this](int level) { guarded([this, level] { TreeChange(level); }); };
    fcDBTreeView1->installEventFilter(this);
    // Attached after the tables were opened, so the label is filled once by hand for the item
    // already current.
    data_.ICMaster.AfterScroll = [this](TDataSet&) { ShowCurrentItem(); };
    ShowCurrentItem();
    if (QMdiArea* area = MdiAreaOf(parent))
        AddMdiChild(*area, this);
    RestoreFormPlacement(*this);
    // Comes last so that the window opens on the items, even if setting up the tree has switched
    // tabs.
    ShowTab(Items);
}

TICInquiry::~TICInquiry()
{
    // The tables are destroyed after this body, and a scroll on the way must not call back into a
    // window that is being taken down.
    data_.ICMaster.AfterScroll = nullptr;
    guarded([this] { SaveFormPlacement(*this); });
}

void TICInquiry::CreateGrids()
{
    ItemGrid = inventoryGrid(this, data_.dsICMaster, icInquiryLayouts, QStringLiteral("ICInquiryItemGrid"));
    AltGrid = NewInquiryGrid(this, data_.dsicaltern, QString());
    SetGrid = NewInquiryGrid(this, data_.dsicitmset, QString());
    LocGrid = inventoryGrid(this, data_.dsICLocs, icInquiryLayouts, QStringLiteral("ICInquiryLocGrid"));
    TransGrid = inventoryGrid(this, data_.dsICTrans, icInquiryLayouts, QStringLiteral("ICInquiryTransGrid"));
    HistTrans = inventoryGrid(this, data_.dsICHistTrans, icHistoryLayouts, QStringLiteral("histtrans"));
    podgrid = inventoryGrid(this, data_.dspodetail, icInquiryLayouts, QStringLiteral("icinquirypodgrid"));
    vendordetail
        = inventoryGrid(this, data_.dsicsuppitms, icInquiryLayouts, QStringLiteral("icinquiryvendetail"));
    // Two grids share this page, which is why eight grids make seven tabs.
    auto* alternates = new QSplitter(Qt::Horizontal, this);
    alternates->addWidget(AltGrid);
    alternates->addWidget(SetGrid);
    // A page's place here is the index ShowTab passes to the tab widget, so the order must agree
    // with the Tab values: Items first, Locations third, Transactions fourth. Moving a page means
    // changing those values too.
    const std::pair<QWidget*, const char*> pages[] = { { ItemGrid, "Items" },
        { alternates, "Alternates/Set Components" }, { LocGrid, "Locations" }, { TransGrid, "Transactions" },
        { HistTrans, "History Transactions" }, { podgrid, "Order Detail" }, { vendordetail, "Vendor Detail" } };
    for (const auto& [page, caption] : pages)
        TabSet1->addTab(page, QLatin1String(caption));
    for (TDBGrid* grid : { ItemGrid, LocGrid, TransGrid, HistTrans, podgrid, vendordetail })
        InquiryPopup(*grid, {});
    SetCodeCellColors(*podgrid, false);
    podgrid->Model().SetRichTextColumn(QStringLiteral("description"), true);
    ItemGrid->TitleButtons = true;
    ItemGrid->OnTitleButtonClick = [this](const QString& field) { guarded([this, field] { TitleClick(field); }); };
}

void TICInquiry::PrepareColumns()
{
    DescribeColumns(data_.ICMaster, inventory::ItemInquiryItemColumns());
    DescribeColumns(data_.ICLocs, inventory::ItemInquiryLocationColumns());
    DescribeColumns(data_.ICTrans, inventory::ItemInquiryTransactionColumns());
    DescribeColumns(data_.ICHistTrans, inventory::ItemInquiryHistoryColumns());
    DescribeColumns(data_.podetail, inventory::ItemInquiryOrderLineColumns());
    DescribeColumns(data_.icsuppitms, inventory::ItemInquiryVendorColumns());
    DescribeColumns(data_.icaltern, inventory::ItemInquiryAlternateColumns());
    DescribeColumns(data_.icitmset, inventory::ItemInquirySetColumns());
    // Follows DescribeColumns so that the company's own names have the last word over the standard
    // labels.
    captionItemFields(data_.ICMaster);
    // These three tables carry host codes, so they get the host's captions and lose the columns of
    // host parts not in use; emwoid depends on a switch of its own.
    for (TtbTable* rows : { &data_.ICTrans, &data_.ICHistTrans, &data_.podetail }) {
        CaptionHostCodeFields(*rows);
        WithdrawHostColumns(*rows, {});
        if (!EMPresent)
            WithdrawLineField(*rows, QStringLiteral("emwoid"));
    }
    for (TtbTable* rows : { &data_.ICMaster, &data_.ICLocs, &data_.ICTrans })
        CaptionItemCodeField(*rows, ItemCodeWidth::Company);
    CaptionItemCodeField(data_.podetail, ItemCodeWidth::Kept);
    MaskStockAccountFields(data_.ICTrans);
    if (!GLPresent)
        for (const char* field : { "icdebitac", "iccreditac" })
            if (TField* account = data_.ICTrans.FindField(QLatin1String(field)))
                account->SetTag(0);

    const QStringList itemFirstUse { QStringLiteral("itemcode"), QStringLiteral("itemdescription"),
        QStringLiteral("quantityonhand"), QStringLiteral("valueonhand"), QStringLiteral("quantityonorder"),
        QStringLiteral("reservedqty"), QStringLiteral("class") };
    const QStringList locationFirstUse { QStringLiteral("location"), QStringLiteral("qtyonhand"),
        QStringLiteral("valueonhand"), QStringLiteral("AvgCost"), QStringLiteral("binlocation") };
    const QStringList transactionFirstUse = jobColumns(JCPresent,
        { QStringLiteral("TType"), QStringLiteral("cost"), QStringLiteral("quantity"), QStringLiteral("UnitRate"),
            QStringLiteral("date") });
    const QStringList historyFirstUse = jobColumns(JCPresent,
        { QStringLiteral("TransType"), QStringLiteral("cost"), QStringLiteral("quantity"), QStringLiteral("date") });
    // The fields a grid shows when the user has no stored layout yet, kept together with their
    // grid so that one loop serves them all.
    const std::pair<TDBGrid*, QStringList> grids[] = { { ItemGrid, itemFirstUse }, { LocGrid, locationFirstUse },
        { TransGrid, transactionFirstUse }, { HistTrans, historyFirstUse },
        { podgrid, { QStringLiteral("ponumber") } }, { vendordetail, { QStringLiteral("supplier") } },
        { AltGrid, { QStringLiteral("alternate"), QStringLiteral("AltDescription"), QStringLiteral("itemcode") } },
        { SetGrid, { QStringLiteral("setitem"), QStringLiteral("setqty"), QStringLiteral("SetDescription") } } };
    // Read once before the loop, because the loop's own SaveLayout creates keys: asked again for
    // each grid, the answer would change after the item grid was saved. The item grid's key alone
    // stands for all the stored layouts.
    const bool firstUse = !TRegistry().KeyExists(ItemGrid->LayoutKey());
    for (const auto& [grid, fields] : grids) {
        const TDataSet& rows = *grid->DataSource()->DataSet();
        // On first use the standard columns are set and saved at once, so that later openings find
        // a layout. AltGrid and SetGrid take their standard columns at every opening and are not
        // saved.
        if (firstUse || grid == AltGrid || grid == SetGrid) {
            grid->SetSelected(ColumnLines(rows, fields));
            if (grid != AltGrid && grid != SetGrid)
                grid->SaveLayout();
        } else {
            LoadLayoutOr(*grid, rows, fields);
        }
    }
    // Done after the loop, since it works on the columns that the defaults or the stored layout
    // have put into the grid.
    ShowExtraWithJob(*TransGrid, data_.ICTrans);
    ShowExtraWithJob(*podgrid, data_.podetail);
}

void TICInquiry::ShowTab(int tab) { TabSet1->setCurrentIndex(tab); }

int TICInquiry::CurrentTab() const { return TabSet1->currentIndex(); }

void TICInquiry::TreeChange(int level)
{
    // Tree level to tab: 0 shows Items, 1 Locations, 2 Transactions. The range test protects the
    // array, and any other level, such as -1, leaves the tab as it is.
    static const Tab tabs[] = { Items, Locations, Transactions };
    if (level >= 0 && level <= 2)
        ShowTab(tabs[level]);
}

void TICInquiry::ShowCurrentItem()
{
    // The table can be empty, for instance after a filter that matches nothing; the label is then
    // cleared instead of keeping the last item.
    if (data_.ICMaster.Active() && !data_.ICMaster.IsEmpty())
        CurrentItem->setText(data_.ICMaster.FieldByName(QStringLiteral("itemcode")).AsString().trimmed()
            + QStringLiteral("  ") + data_.ICMaster.FieldByName(QStringLiteral("itemdescription")).AsString());
    else
        CurrentItem->clear();
}

void TICInquiry::TitleClick(const QString& fieldName)
{
    // The tree lists items in the table's order, so it is rebuilt when SortByField reports success
    // and left alone otherwise.
    if (data_.SortByField(fieldName))
        fcDBTreeView1->Rebuild();
}

bool TICInquiry::TypeSearchKey(QChar key) { return data_.TypeSearchKey(key); }

void TICInquiry::SearchClick()
{
    QStringList fields;
    // Offers only fields that are stored in the table; a described column without a field is
    // passed over. Each entry is the field name, a tab and the current label, so the company's own
    // captions appear in the dialog.
    for (const InquiryColumn& column : inventory::ItemInquiryItemColumns())
        if (const TField* field = data_.ICMaster.FindField(column.field); field != nullptr && field->IsStored())
            fields << column.field + u'\t' + field->DisplayLabel();
    TFieldValueDialog look(QStringLiteral("Locate Field Value"), fields, QStringLiteral("itemcode"), this);
    if (RunDialog(look) != QDialog::Accepted)
        return;
    // Locating only moves to another item, so unlike a filter it needs no rebuild of the tree.
    data_.LocateItem(look.Field(), look.Value());
}

void TICInquiry::FilterClick()
{
    QStringList fields;
    // The same choice of stored fields as in SearchClick; a change to one list most likely belongs
    // in the other as well.
    for (const InquiryColumn& column : inventory::ItemInquiryItemColumns())
        if (const TField* field = data_.ICMaster.FindField(column.field); field != nullptr && field->IsStored())
            fields << column.field + u'\t' + field->DisplayLabel();
    TFieldValueDialog filter(QStringLiteral("Filter Records"), fields, QStringLiteral("itemcode"), this);
    if (RunDialog(filter) != QDialog::Accepted)
        return;
    data_.FilterItems(filter.Field(), filter.Value());
    // The filter changes which items the table holds, and the nodes built before would still show
    // the old set.
    fcDBTreeView1->Rebuild();
}

void TICInquiry::FinishClick() { CloseMdiChild(*this); }

bool TICInquiry::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed on the tree alone. Returning true keeps a key used for the search
    // from reaching the tree, which would otherwise act on it as well; all other events take the
    // normal path.
    if (FeedTextSearchKey(
            *event, [this] { data_.ClearSearch(); }, [this](QChar key) { TypeSearchKey(key); },
            [this] { return data_.SearchText(); }))
        return true;
    return QWidget::eventFilter(watched, event);
}
