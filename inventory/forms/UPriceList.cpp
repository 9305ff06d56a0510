/*
 * Maintains the item prices and class discounts of one price list at a time. Codes is the master
 * of both detail tables, so moving its cursor switches both grids; ShowPriceList does this for the
 * combo box and for both routines that fill it. Pending records are settled with CheckBrowseMode
 * before the cursor moves, before an import and before closing. The dialogs for price breaks and
 * item lookup work on the current Prices record, and the event filter adds the function keys.
 */
#include "inventory/forms/UPriceList.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "data/TableScope.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridChoices.h"
#include "data/forms/GridHelpers.h"
#include "data/forms/UItemLookup.h"
#include "inventory/PriceListRules.h"
#include "inventory/forms/UPriceCodes.h"
#include "inventory/forms/UPricelistext.h"
#include "inventory/forms/UimportPricelist.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ToolBar.h"

namespace {

constexpr int PriceListHelp = 2610;

// Changes the display only: 0.05 is shown as 0.0500 and the stored value stays as it is.
void ShowFourDecimals(TDataSet& table, const QStringList& fields)
{
    for (const QString& field : fields)
        table.FieldByName(field).SetDisplayFormat(QStringLiteral("0.0000"));
}

}

TPriceList::TPriceList(TtbDatabase& database, QWidget* parent)
    : QWidget(parent)
    , Database(database)
    , Codes(&database)
    , Prices(&database)
    , Discounts(&database)
    , Items(&database)
    , Classes(&database)
{
    setObjectName(QStringLiteral("PriceList"));
    setWindowTitle(QStringLiteral("Price List Maintenance"));
    setAttribute(Qt::WA_DeleteOnClose);

    OpenTableOn(Codes, "icpricecode", "pricelistcode");
    // Items and Classes only supply choices and look-ups here, so they are opened read-only.
    Items.SetReadOnly(true);
    OpenTableOn(Items, "itmmastr", "itemcode");
    Classes.SetReadOnly(true);
    OpenTableOn(Classes, "icclass", "class");
    Prices.SetTableName(QStringLiteral("icpricelist"));
    Prices.SetIndexFieldNames(QStringLiteral("pricelistcode;itemcode"));
    inventory::AttachItemPriceRules(Prices, Items);
    // The link uses the leading field of the index, which is why pricelistcode comes first in it.
    // Prices then holds just the records of the code Codes stands on.
    Prices.SetMasterSource(&DSCodes);
    Prices.SetMasterFields(QStringLiteral("pricelistcode"));
    Prices.Open();
    Discounts.SetTableName(QStringLiteral("icclassdisc"));
    Discounts.SetIndexFieldNames(QStringLiteral("pricelist;class"));
    inventory::AttachClassDiscountRules(Discounts, Classes);
    Discounts.SetMasterSource(&DSCodes);
    // This names the master's field. Its partner in icclassdisc is called pricelist and is found
    // by position, as the first field of the index.
    Discounts.SetMasterFields(QStringLiteral("pricelistcode"));
    Discounts.Open();
    ShowFourDecimals(Prices, { QStringLiteral("unitbuyprice"), QStringLiteral("baseratedisc") });
    QStringList discountNumbers { QStringLiteral("disc0") };
    // Each pass adds a pair, breakqty1 with disc1 up to breakqty5 with disc5; with disc0 that
    // makes eleven fields.
    for (int k = 1; k <= 5; ++k)
        discountNumbers << QStringLiteral("breakqty") + QString::number(k) << QStringLiteral("disc") + QString::number(k);
    ShowFourDecimals(Discounts, discountNumbers);

    auto* layout = new QVBoxLayout(this);
    auto* tools = new TToolBar(this);
    ExitAction = tools->addAction(QStringLiteral("Exit"));
    ExitAction->setToolTip(QStringLiteral("Exit"));
    Navigator = new TDBNavigator(this);
    Navigator->SetDataSource(&DSPrices);
    tools->addWidget(Navigator);
    PriceBreaksAction = tools->addAction(QStringLiteral("&Price Breaks"));
    PriceBreaksAction->setToolTip(QStringLiteral("Enter price break and discount information"));
    ExportImportAction = tools->addAction(QStringLiteral("Export/Import List"));
    ExportImportAction->setToolTip(QStringLiteral("Export/Import current list to/from Excel format"));
    HelpAction = tools->addAction(QStringLiteral("&Help"));
    layout->addWidget(tools);

    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Price List"), this);
    PriceListBox = new QComboBox(this);
    label->setBuddy(PriceListBox);
    PriceCodesButton = new QPushButton(QStringLiteral("Price Codes"), this);
    top->addWidget(label);
    top->addWidget(PriceListBox);
    top->addWidget(PriceCodesButton);
    top->addStretch();
    layout->addLayout(top);

    Pages = new QTabWidget(this);
    PriceGrid = new TDBGrid(Pages);
    PriceGrid->SetDataSource(&DSPrices);
    PriceGrid->StartsFirstRow = true;
    PriceGrid->SetSelected({ QStringLiteral("itemcode\t16\tItem Code"), QStringLiteral("Description\t25\tDescription"),
        QStringLiteral("price\t10\tIssue Price"), QStringLiteral("unitbuyprice\t10\tUnit Buy Price"),
        QStringLiteral("baseratedisc\t10\tDiscount %") });
    // The choices are built when the editor asks for them. The lambda reads Items through this, so
    // the editor must not be used after the window is gone.
    PriceGrid->SetColumnEditor(QStringLiteral("itemcode"), std::make_shared<ListColumnEditor>([this] {
        return TableChoices(Items, "itemcode", "itemdescription");
    }, true));
    Pages->addTab(PriceGrid, QStringLiteral("Item Prices"));

    DiscountGrid = new TDBGrid(Pages);
    DiscountGrid->SetDataSource(&DSDiscounts);
    DiscountGrid->StartsFirstRow = true;
    DiscountGrid->SetSelected({ QStringLiteral("class\t10\tClass"), QStringLiteral("discbase\t10\tDiscount Base"),
        QStringLiteral("disc0\t10\tDisc Level 0") });
    // The default columns stop at disc0. These captions serve the break fields wherever they are
    // shown by their display label.
    for (int k = 1; k <= 5; ++k) {
        Discounts.FieldByName(QStringLiteral("breakqty") + QString::number(k))
            .SetDisplayLabel(QStringLiteral("Qty Break ") + QString::number(k));
        Discounts.FieldByName(QStringLiteral("disc") + QString::number(k))
            .SetDisplayLabel(QStringLiteral("Disc Level ") + QString::number(k));
    }
    Discounts.FieldByName(QStringLiteral("startdate")).SetDisplayLabel(QStringLiteral("Start Date"));
    Discounts.FieldByName(QStringLiteral("enddate")).SetDisplayLabel(QStringLiteral("End Date"));
    DiscountGrid->SetColumnEditor(QStringLiteral("class"), std::make_shared<ListColumnEditor>([this] {
        return TableChoices(Classes, "class", "description");
    }, true));
    // Captions and stored values are paired by position: picking the second caption stores 2. The
    // captions must therefore come in this order, four of them.
    DiscountGrid->SetColumnEditor(QStringLiteral("discbase"),
        std::make_shared<ListColumnEditor>(inventory::PriceBaseCaptions(database),
            QStringList { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4") }));
    DiscountGrid->SetLayoutKey(QStringLiteral("software\\quorvel\\inv"), QStringLiteral("ICClassDiscGrid"));
    // Comes after the default columns and the layout key, so a kept layout replaces the defaults
    // and a missing one leaves them.
    DiscountGrid->LoadLayout();
    auto* menu = new QMenu(this);
    connect(menu, &QMenu::aboutToShow, menu, [menu] { AddGridPopupItems(*menu); });
    DiscountGrid->SetPopupMenu(menu);
    Pages->addTab(DiscountGrid, QStringLiteral("Class Discounts"));
    layout->addWidget(Pages);
    Pages->setCurrentIndex(0);

    LoadPriceCodes();
    // The activated signal is sent only for a choice made by the user, so the setCurrentText in
    // ShowPriceList does not call it again.
    connect(PriceListBox, &QComboBox::activated, this,
        [this] { guarded([this] { ShowPriceList(PriceListBox->currentText()); }); });
    // Keeps the navigator's buttons working on the table of the page in view. The constructor
    // starts it on DSPrices to match page 0.
    connect(Pages, &QTabWidget::currentChanged, this,
        [this] { Navigator->SetDataSource(Pages->currentIndex() == 0 ? &DSPrices : &DSDiscounts); });
    connect(ExitAction, &QAction::triggered, this, [this] { CloseMdiChild(*this); });
    connect(PriceBreaksAction, &QAction::triggered, this, [this] { guarded([this] { PriceBreaksClick(); }); });
    connect(ExportImportAction, &QAction::triggered, this, [this] { guarded([this] { ExportImportClick(); }); });
    connect(HelpAction, &QAction::triggered, this, [] { ShowHelpContext(PriceListHelp); });
    connect(PriceCodesButton, &QPushButton::clicked, this, [this] { guarded([this] { PriceCodesClick(); }); });
    PriceGrid->OnDblClick = [this] {
        if (PriceGrid->SelectedField() == QLatin1String("itemcode"))
            guarded([this] { PickItemClick(); });
    };
    // The grids' views and the combo box handle keys themselves, so each is watched directly and
    // not just through the window.
    for (QWidget* watched : { static_cast<QWidget*>(this), static_cast<QWidget*>(&PriceGrid->View()),
             static_cast<QWidget*>(&DiscountGrid->View()), static_cast<QWidget*>(PriceListBox) })
        watched->installEventFilter(this);

    DefaultFormWidth = 640;
    DefaultFormHeight = 420;
    // The default size has to be set before this call, which falls back on it when there is no
    // earlier placement.
    RestoreFormPlacement(*this);
}

TPriceList::~TPriceList()
{
    // An exception leaving a destructor would end the program, hence guarded. The grid is a child
    // widget and still exists here; QWidget's destructor deletes it afterwards.
    guarded([this] {
        SaveFormPlacement(*this);
        DiscountGrid->SaveLayout();
    });
}

void TPriceList::LoadPriceCodes()
{
    // Remembered first because the loop below runs Codes to its end; ShowPriceList then brings the
    // cursor back to this code.
    const QString shown = Codes.IsEmpty() ? QString() : Codes.FieldByName(QStringLiteral("pricelistcode")).AsString();
    PriceListBox->clear();
    for (Codes.First(); !Codes.Eof(); Codes.Next())
        PriceListBox->addItem(Codes.FieldByName(QStringLiteral("pricelistcode")).AsString().trimmed());
    ShowPriceList(shown.trimmed());
}

void TPriceList::ShowPriceList(const QString& code)
{
    // Moving Codes changes the records both detail tables hold, so a record still being edited is
    // settled before the move.
    Prices.CheckBrowseMode();
    Discounts.CheckBrowseMode();
    // An empty code skips the search. That case and a code that is not found both end on the first
    // code.
    if (code.isEmpty() || !Codes.Locate(QStringLiteral("pricelistcode"), code, loCaseInsensitive))
        Codes.First();
    // Shows what the cursor really stands on and not what was asked for: asking for "a1" may find
    // "A1", and a missing code shows the first one.
    PriceListBox->setCurrentText(CurrentPriceList());
}

QString TPriceList::CurrentPriceList() const
{
    return Codes.IsEmpty() ? QString() : Codes.FieldByName(QStringLiteral("pricelistcode")).AsString().trimmed();
}

void TPriceList::RefreshPriceCodes()
{
    // Taken before Refresh and the loop, both of which can move the cursor. If the shown code has
    // been deleted meanwhile, ShowPriceList falls back to the first.
    const QString shown = CurrentPriceList();
    Codes.Refresh();
    PriceListBox->clear();
    for (Codes.First(); !Codes.Eof(); Codes.Next())
        PriceListBox->addItem(Codes.FieldByName(QStringLiteral("pricelistcode")).AsString().trimmed());
    ShowPriceList(shown);
}

void TPriceList::PriceBreaksClick()
{
    // In browse state an empty table has no record to work on, and an existing one is put into
    // edit. A record already being entered or edited goes to the dialog as it is.
    if (Prices.State() == TDataSetState::dsBrowse) {
        if (Prices.IsEmpty())
            return;
        Prices.Edit();
    }
    // The dialog works through DSPrices, on the same record as the grid, and not on a copy.
    TPricelistext dialog(DSPrices, inventory::PriceBaseCaptions(Database), this);
    RunDialog(dialog);
    // Runs whatever the dialog returned, so Prices is not left in edit state.
    Prices.CheckBrowseMode();
}

void TPriceList::ExportImportClick()
{
    // The dialog gets the database and not these tables, so what is pending here has to be settled
    // before it starts.
    Prices.CheckBrowseMode();
    Discounts.CheckBrowseMode();
    TImportPriceList dialog(Database, CurrentPriceList(), this);
    RunDialog(dialog);
    // The import may have changed records behind this table's back.
    Prices.Refresh();
}

void TPriceList::PriceCodesClick()
{
    auto* window = new TPriceCodes(Database);
    // Opens beside this window in the same MDI area; when this window is not in one, the codes get
    // a window of their own.
    if (QMdiSubWindow* frame = MdiFrameOf(this); frame != nullptr && frame->mdiArea() != nullptr)
        ShowMdiChild(*frame->mdiArea(), window);
    else
        window->show();
}

void TPriceList::PickItemClick()
{
    // Shared with other users of the lookup; a vendor left from an earlier one must not carry
    // over.
    ItemLookupVendor.clear();
    TItemLookup picker(this);
    if (RunDialog(picker) != QDialog::Accepted)
        return;
    // The picked code needs a record to go into: an empty table gets a new one, otherwise the
    // current one is edited and its item code replaced. A record already pending is used as it is.
    if (Prices.State() == TDataSetState::dsBrowse) {
        if (Prices.IsEmpty())
            Prices.Append();
        else
            Prices.Edit();
    }
    // Only fills the field. The record stays pending until it is left or CheckBrowseMode settles
    // it.
    Prices.FieldByName(QStringLiteral("itemcode")).SetAsString(LookupItemCode);
}

TDBGrid* TPriceList::ShownGrid() const { return Pages->currentIndex() == 0 ? PriceGrid : DiscountGrid; }

bool TPriceList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_F4 && watched == PriceListBox) {
            PriceListBox->showPopup();
            return true;
        }
        if (key == Qt::Key_F4 && (watched == &PriceGrid->View() || watched == &DiscountGrid->View())) {
            guarded([this] { ShownGrid()->DropDownCurrentCell(); });
            return true;
        }
        if (key == Qt::Key_F1 && watched == &PriceGrid->View()) {
            static const std::map<QString, int> topics { { QStringLiteral("itemcode"), 2612 },
                { QStringLiteral("Description"), 2613 }, { QStringLiteral("price"), 2614 },
                { QStringLiteral("unitbuyprice"), 2616 }, { QStringLiteral("baseratedisc"), 2617 } };
            // The map compares names exactly, so Description needs its capital as in the grid's
            // column list. The price column opens topic 2614; a column without an entry opens the
            // window's general topic.
            const auto found = topics.find(PriceGrid->SelectedField());
            ShowHelpContext(found == topics.end() ? PriceListHelp : found->second);
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3
        && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        // Closes when F3 is let go. Holding the key down produces repeated releases, which the
        // isAutoRepeat test passes over.
        CloseMdiChild(*this);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TPriceList::closeEvent(QCloseEvent* event)
{
    guarded([this] {
        // The tables are members and go with the window, which WA_DeleteOnClose deletes after this
        // event, so pending records in both are settled now.
        Prices.CheckBrowseMode();
        Discounts.CheckBrowseMode();
    });
    event->accept();
}
