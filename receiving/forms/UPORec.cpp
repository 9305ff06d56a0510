/*
 * Runs the receiving window, where a clerk picks a vendor, adds orders or returns, receives their
 * lines and then posts, unposts or voids the receipt. Grids and entry fields are bound to the
 * tables of data_, and the click handlers work on those tables through data_ and its helper
 * classes. ShowReceipt is the common redraw: it sets status and totals, then passes to
 * ShowDocument, which fits the panels, commands and blanket band to the current document. The
 * constructor builds the widgets on data_, sets the callbacks, opens the data and only then
 * applies settings and columns. Both line panels share one express width, expressWidth_, which is
 * saved when the window goes.
 */
#include "receiving/forms/UPORec.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTableView>
#include <QLocale>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "data/ControlSettings.h"
#include "data/MoneyFormat.h"
#include "data/ReceiptKinds.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridHelpers.h"
#include "data/forms/OrderLineNotes.h"
#include "data/forms/UAttachments.h"
#include "data/forms/UPONoteSelect.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/HostVendors.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/forms/UVendorLookup.h"
#include "orders/OrderRecords.h"
#include "platform/core/ScopedFlag.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/IncrementalSearch.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ToolBar.h"
#include "receiving/forms/AutoChangeOrderHandOver.h"
#include "receiving/ReceiptDocuments.h"
#include "receiving/ReceiptLineRules.h"
#include "receiving/forms/UDistributeTax.h"
#include "receiving/ReceiptPosting.h"
#include "receiving/ReceiptReturnLines.h"
#include "receiving/ReceiptUnposting.h"
#include "receiving/forms/UPORecAddons.h"
#include "receiving/forms/UPORecPost.h"
#include "receiving/forms/UPORecSupDet.h"
#include "receiving/forms/UURCompleteDLG.h"
#include "receiving/forms/UPORecPOList.h"
#include "receiving/forms/UPORecPrint.h"
#include "receiving/forms/UPORecRecUserFlds.h"
#include "receiving/forms/UPORecZoom.h"
#include "platform/core/Errors.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/LookupDialog.h"
#include "platform/settings/Registry.h"
#include "shell/UserRights.h"

namespace {

// A captioned amount of a band; the band's figures share its width equally.
QLabel* addFigure(QHBoxLayout& band, const QString& caption)
{
    // The label's parent is taken from the band, so the band must already be the layout of a
    // widget, as both callers make it. The stretch of 1 given to each figure is what makes the
    // shares equal.
    auto* box = new QFormLayout;
    auto* label = new QLabel(band.parentWidget());
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->addRow(caption, label);
    band.addLayout(box, 1);
    return label;
}

}

// data_ is built in the initialiser list because the create methods below bind their widgets to
// its data sources at once. The steps in the body depend on each other too: SetHelpTopics and the
// key bindings use controls of the header, the panels and the tool bar, so they come after all of
// these exist.
TPORec::TPORec(QWidget* parent)
    : QWidget(parent)
    , data_(std::make_unique<PORecData>(QZDM->KQDATA, *this))
{
    setObjectName(QStringLiteral("PORec"));
    setWindowTitle(QStringLiteral("Receipting"));
    resize(673, 418);
    move(2, y());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CreateHeader());
    auto* centre = new QSplitter(Qt::Vertical, this);
    auto* documents = new QGroupBox(QStringLiteral("Documents on This Receipt"), centre);
    auto* documentsLayout = new QVBoxLayout(documents);
    documentsLayout->setContentsMargins(2, 2, 2, 2);
    Documents = new TDBGrid(documents);
    documentsLayout->addWidget(Documents);
    Documents->SetDataSource(&data_->dsRecDetail);
    // Each entry is field name, width and caption, parted by tabs: "ponumber\t13\tOrders" shows
    // the field ponumber, 13 wide, under the heading "Orders". The other column lists in this
    // window use the same form.
    Documents->SetSelected({ QStringLiteral("ponumber\t13\tOrders"), QStringLiteral("TypeText\t16\tType"),
        QStringLiteral("Total\t12\tTotal") });
    // The total is the document's as ordered, not this receipt's.
    Documents->Model().SetColumnHint(QStringLiteral("Total"),
        QStringLiteral("Order Total Excluding Tax (a return authority: its amount)"));
    Documents->SetReadOnly(true);
    centre->addWidget(CreateLinePanels());
    Lines = new TDBGrid(centre);
    Lines->SetDataSource(&data_->dsRecTrans);
    Lines->SetSelected({ QStringLiteral("ponumber\t12\tOrder"), QStringLiteral("poline\t5\tLine"),
        QStringLiteral("description\t30\tDescription"), QStringLiteral("qtyreceived\t10\tQty Received"),
        QStringLiteral("valuereceived\t12\tValue Received") });
    Lines->SetReadOnly(true);
    // The grids the clerk only reads pass Tab on, so that the keys reach the
    // express panels' cells: the documents, the lines beside a panel, the
    // panel, and then the receipt's lines.
    for (TDBGrid* read : { Documents, PODetailGrid, RADetailGrid, Lines })
        read->TabLeaves = true;
    // The panels receive the document's own lines: they neither add lines
    // (Tab past the last cell goes on) nor delete one from the document.
    for (TDBGrid* panel : { ExpressGrid, RAExpressGrid }) {
        panel->AllowInsert = false;
        panel->AllowDelete = false;
    }
    // When the window grows, the line panels take three parts of the extra height and the
    // receipt's lines one. The documents pane keeps the default factor of 0.
    centre->setStretchFactor(1, 3);
    centre->setStretchFactor(2, 1);
    // In a small main window the panes give way, down to their titles and a
    // line or two, before the header, the totals and the tool bar do: the
    // window then fits the area maximised and restored, its tool bar in sight.
    const int paneHeight = 3 * (fontMetrics().height() + 6);
    // The minimum allows three text rows with 6 pixels of padding each: with a font 16 pixels high
    // it is 3 * (16 + 6) = 66.
    for (int pane = 0; pane < centre->count(); ++pane)
        centre->widget(pane)->setMinimumHeight(paneHeight);
    layout->addWidget(centre, 1);
    layout->addWidget(CreateBlanketBand());
    layout->addWidget(CreateTotals());
    CreateToolBar();
    layout->addWidget(Tools);
    CreateLinePopup();
    SetHelpTopics();
    auto* keys = new KeyPreview(this);
    keys->bind(Qt::Key_F1, [this] { guarded([this] { HelpKey(); }); });
    // F4 has two meanings, chosen by focus. In the order box it opens the order list, and in the
    // express grid it drops the unit list, but just on the uomthistran column. Elsewhere the
    // handler returns false, which reports the key as not taken.
    keys->bindIf(Qt::Key_F4, [this] {
        if (OrderBox->hasFocus()) {
            guarded([this] { AddOrdersClick(); });
            return true;
        }
        if (ExpressGrid->hasFocus() || ExpressGrid->isAncestorOf(focusWidget())) {
            if (ExpressGrid->SelectedField().compare(QLatin1String("uomthistran"), Qt::CaseInsensitive) != 0)
                return false;
            ExpressGrid->DropDownCurrentCell();
            return true;
        }
        return false;
    });
    // F6 in either grid, Space in the order lines: the line detail, when offered.
    const auto detailKey = [this](int key) {
        const QWidget* focused = focusWidget();
        const auto inside = [focused](const QWidget* grid) {
            return focused != nullptr && (focused == grid || grid->isAncestorOf(focused));
        };
        const bool express = inside(ExpressGrid) && key == Qt::Key_F6 && !data_->HideReceiptValues;
        const bool lines = inside(PODetailGrid) && ShowDetailAction->isEnabled();
        if (!express && !lines)
            return false;
        ShowDetailAction->trigger();
        return true;
    };
    keys->bindIf(
        Qt::Key_F6, [detailKey] { return detailKey(Qt::Key_F6); }, KeyMoment::Release);
    keys->bindIf(
        Qt::Key_Space,
        [this, detailKey] {
            // Space must stay usable for typing in the express cells, so it is passed on just from
            // the order lines.
            const QWidget* focused = focusWidget();
            return focused != nullptr && (focused == PODetailGrid || PODetailGrid->isAncestorOf(focused))
                && detailKey(Qt::Key_Space);
        },
        KeyMoment::Press);
    connect(Vendor, &QLineEdit::editingFinished, this, [this] { guarded([this] { SupplierLstExit(); }); });
    // The signal comes from the whole application, so both ends of the move are tested.
    // OrderLinesEnter runs when focus comes into the order lines from elsewhere; a move between
    // the grid and its own child widgets has both ends inside and is passed over.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto inside = [this](const QWidget* widget) {
            return widget != nullptr && (widget == PODetailGrid || PODetailGrid->isAncestorOf(widget));
        };
        if (inside(now) && !inside(old))
            guarded([this] { data_->OrderLinesEnter(); });
    });

    // data_ asks for a vendor through this callback, which keeps the dialog on the window's side.
    // An empty result means that no vendor was chosen, either because the host module is absent or
    // because the dialog was not accepted.
    data_->PickVendor = [this]() -> std::optional<QString> {
        if (KQAPDM == nullptr)
            return std::nullopt;
        TVendorLookup picker(this);
        if (RunDialog(picker) != QDialog::Accepted)
            return std::nullopt;
        return LookupVendorCode;
    };
    data_->MayEnterOrders = [] { return UserHasRight(QStringLiteral("po1")); };
    data_->Open();
    ReturnTypeBox->addItems(data_->ReturnTypeChoices());
    // The column set-up waits until after Open because the default layout reads the visibility and
    // the caption of the fields in PODetail.
    ShowOrderLineColumns();
    ShowReturnLineColumns();
    // Hidden receipt values take away the totals, the blanket figures and the commands that lead
    // to amounts. ShowDocument sets ShowDetailAction and EditDetailAction again for each document
    // and tests the same flag, so a change to the rule here has to be made there as well.
    TaxTotal->setVisible(TaxInUse() && !data_->HideReceiptValues);
    ReceiptTotal->setVisible(!data_->HideReceiptValues);
    AddonsTotal->setVisible(!data_->HideReceiptValues);
    AddVendorAddons->setVisible(!data_->HideReceiptValues);
    for (QWidget* blanketValue : { BlanketValue, BlanketUsed, BlanketBalance })
        blanketValue->setVisible(!data_->HideReceiptValues);
    for (QAction* valueCommand : { ShowDetailAction, EditDetailAction, AddonsAction })
        valueCommand->setEnabled(!data_->HideReceiptValues);
    EditPOBtn->setEnabled(data_->MayEditOrder());
    // The width measured from the grid's columns is handed to ExpressWidth, so the express columns
    // must be set by now; CreateLinePanels has done that.
    expressWidth_ = PORecData::ExpressWidth(ExpressGrid->ColumnsWidth());
    const bool express = PORecData::ExpressSetting();
    ExpressPermAction->setChecked(express);
    for (QSplitter* panel : { OrderPanel, ReturnPanel }) {
        panel->widget(1)->setVisible(express);
        // The express side gets its stored width and the lines get the rest, never less than 1
        // pixel. In a window 673 wide with an express width of 300 the sizes are 373 and 300; with
        // 700 they are 1 and 700.
        panel->setSizes({ std::max(width() - expressWidth_, 1), expressWidth_ });
    }
    LinePanels->setCurrentIndex(0);
    if (QMdiArea* area = MdiAreaOf(parent)) {
        AddMdiChild(*area, this);
        connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* frame) {
            // The area reports each activation of any child window, and a null frame when none is
            // active, so the test picks out this window's own.
            if (frame != nullptr && frame->widget() == this)
                guarded([this] { FormActivate(); });
        });
    }
    // Opened for the first time the window shows its whole button bar and,
    // as far as the area allows, three lines in each pane.
    DefaultFormWidth = std::max(width(), Tools->sizeHint().width() + 2 * layout->contentsMargins().left());
    // The window's minimum height counts each pane at paneHeight, the small minimum set above. The
    // loop adds what each pane's own hint asks beyond that: with paneHeight 66, a pane that hints
    // 110 adds 44, and one that hints 60 adds nothing.
    int roomy = minimumSizeHint().height();
    QList<int> paneSizes;
    for (int pane = 0; pane < centre->count(); ++pane) {
        paneSizes << centre->widget(pane)->minimumSizeHint().height();
        roomy += std::max(0, paneSizes.back() - paneHeight);
    }
    // Shorter or taller, the panes share the height in those proportions,
    // the lines being received in twice their share.
    paneSizes[centre->indexOf(LinePanels)] *= 2;
    centre->setSizes(paneSizes);
    DefaultFormHeight = std::max(height(), roomy);
    // The default width and height are set before the placement is restored, and ShowReceipt
    // follows so that the first figures are drawn into the finished window.
    RestoreFormPlacement(*this);
    ShowReceipt();
    FocusVendor();
}

// The steps run inside guarded because an exception that left a destructor would end the program.
// A hidden express grid has no useful width, so expressWidth_ then keeps the last one noted.
TPORec::~TPORec()
{
    guarded([this] {
        if (ExpressGrid->isVisible())
            expressWidth_ = ExpressGrid->width();
        PORecData::SaveExpressWidth(expressWidth_);
        SaveFormPlacement(*this);
    });
}

// Builds a stack of two pages, one for order lines and one for return lines, each a splitter with
// the document's lines on the left and the express entry side on the right. Both grids of a page
// show the same data source, so they share one current record. ShowDocument chooses the page.
QWidget* TPORec::CreateLinePanels()
{
    LinePanels = new QStackedWidget(this);
    OrderPanel = new QSplitter(Qt::Horizontal, LinePanels);
    // The lines grid must be created in the splitter before its express side: other methods reach
    // the express side as widget(1) in both panels.
    PODetailGrid = new TDBGrid(OrderPanel);
    PODetailGrid->SetDataSource(&data_->dsPODetail);
    PODetailGrid->SetReadOnly(true);
    PODetailGrid->SetLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("PORecPODetailGrid"));
    PODetailGrid->SetCellColors(&TPORec::LineCellColors);
    // Completion ("Cpt^"), the receipt line's note ("Note") and the order
    // line's notes are drawn as pictures.
    const QIcon completedHere = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon completedEarlier = style()->standardIcon(QStyle::SP_DialogYesButton);
    const QIcon note = style()->standardIcon(QStyle::SP_FileDialogContentsView);
    // The icons are captured by value because the grid calls these functions when it paints, long
    // after this method and its locals are gone.
    PODetailGrid->SetColumnPicture(QStringLiteral("CmpCB"), [=](const GridRow& row) {
        switch (row.Value(QStringLiteral("CmpCB")).toInt()) {
        case kLineCompletedHere:
            return completedHere;
        case kLineCompletedEarlier:
            return completedEarlier;
        default:
            return QIcon();
        }
    });
    PODetailGrid->SetColumnPicture(QStringLiteral("linestatus"),
        [=](const GridRow& row) { return row.Value(QStringLiteral("linestatus")).toInt() == 2 ? note : QIcon(); });
    PODetailGrid->SetColumnPicture(QStringLiteral("Notes"),
        [=](const GridRow& row) { return row.Value(QStringLiteral("Notes")).toInt() == 2 ? note : QIcon(); });
    ExpressGrid = new TDBGrid(OrderPanel);
    ExpressGrid->SetDataSource(&data_->dsPODetail);
    // This is just a starting set, for type 0. ShowDocument sets the columns again for the type of
    // the current document, so a change made here alone would not last.
    ExpressGrid->SetSelected(ExpressColumns(0, data_->HideReceiptValues, TaxInUse()));
    // The choices are given as a function rather than a fixed list, so that the units can be read
    // from data_ when they are wanted and need not be known while the window is being built.
    ExpressGrid->SetColumnEditor(QStringLiteral("uomthistran"),
        std::make_shared<ListColumnEditor>(
            [this] {
                return ListChoices { data_->ItemUnits(), {} };
            },
            true));
    ExpressGrid->OnDblClick = [this] { guarded([this] { PercentCompleteClick(); }); };
    // The panel is read across from the order lines beside it.
    KeepRowsInStep(*PODetailGrid, *ExpressGrid);
    PODetailGrid->OnDblClick = [this] { guarded([this] { ReceiveLineClick(); }); };
    OrderPanel->setStretchFactor(0, 1);
    LinePanels->addWidget(OrderPanel);

    ReturnPanel = new QSplitter(Qt::Horizontal, LinePanels);
    RADetailGrid = new TDBGrid(ReturnPanel);
    RADetailGrid->SetDataSource(&data_->dsRADetail);
    RADetailGrid->SetReadOnly(true);
    RADetailGrid->SetLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("PORecRADetailGrid"));
    RADetailGrid->SetCellColors(&TPORec::ReturnLineCellColors);
    RADetailGrid->OnDblClick = [this] { guarded([this] { RADetailGridDblClick(); }); };
    auto* returnExpress = new QWidget(ReturnPanel);
    auto* returnForm = new QVBoxLayout(returnExpress);
    returnForm->setContentsMargins(0, 0, 0, 0);
    RAExpressGrid = new TDBGrid(returnExpress);
    RAExpressGrid->SetDataSource(&data_->dsRADetail);
    RAExpressGrid->SetLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("RAExpressGrid"));
    RAExpressGrid->SetColumnEditor(QStringLiteral("racode"), std::make_shared<ListColumnEditor>([this] {
        ListChoices choices;
        // Each choice is one string holding the text, a tab and the code. An entry "Credit\t2"
        // would be shown as "Credit" and stored as 2. ReturnTypeChosen cuts the same strings at
        // the same tab.
        for (const QString& entry : data_->ReturnTypeChoices()) {
            choices.texts << entry.section(QLatin1Char('\t'), 0, 0);
            choices.values << entry.section(QLatin1Char('\t'), 1, 1);
        }
        return choices;
    }));
    // The return type goes below the panel, so that its rows stand level
    // with the return lines beside them, and after its cells in the Tab order.
    returnForm->addWidget(RAExpressGrid, 1);
    auto* typeRow = new QFormLayout;
    ReturnTypeBox = new QComboBox(returnExpress);
    typeRow->addRow(QStringLiteral("Return Type"), ReturnTypeBox);
    returnForm->addLayout(typeRow);
    KeepRowsInStep(*RADetailGrid, *RAExpressGrid);
    // The activated signal is sent when the user picks an entry, not when code changes the index,
    // so filling the box in the constructor does not write to a return line.
    connect(ReturnTypeBox, &QComboBox::activated, this,
        [this](int index) { guarded([this, index] { ReturnTypeChosen(index); }); });
    ReturnPanel->setStretchFactor(0, 1);
    LinePanels->addWidget(ReturnPanel);
    // Both splitters write to the one expressWidth_, so a width dragged on the order page is also
    // used for the return page when the express side is next opened or saved. A drag with the
    // express side hidden is not noted.
    for (QSplitter* panel : { OrderPanel, ReturnPanel })
        connect(panel, &QSplitter::splitterMoved, this, [this, panel] {
            if (panel->widget(1)->isVisible())
                expressWidth_ = panel->sizes().value(1, expressWidth_);
        });
    return LinePanels;
}

void TPORec::CreateLinePopup()
{
    LinePopup = new QMenu(PODetailGrid);
    // Each step is copied into its action and run inside guarded, so that an error in a command is
    // handled there and does not pass into Qt's event loop.
    const auto item = [this](const QString& text, auto step) {
        return LinePopup->addAction(text, this, [step] { guarded(step); });
    };
    item(QStringLiteral("User Fields"), [this] { UserFieldsClick(); });
    item(QStringLiteral("Edit Note"), [this] { NotesClick(); });
    EditDetailAction = item(QStringLiteral("Edit Detail"), [this] { ShowDetailClick(); });
    DistributeTaxesAction = item(QStringLiteral("Distribute Taxes"), [this] { DistributeTaxesClick(); });
    item(QStringLiteral("(Un)Receive"), [this] { ReceiveLineClick(); });
    item(QStringLiteral("Uncomplete"), [this] { UncompleteClick(); });
    item(QStringLiteral("Reset Columns"), [this] { ResetColumnsClick(); });
    // Whether taxes can be distributed depends on the line the menu is opened on, so the entry is
    // shown or hidden each time the menu is about to appear.
    connect(LinePopup, &QMenu::aboutToShow, this, [this] {
        guarded([this] {
            DistributeTaxesAction->setVisible(DistributeTaxesOffered());
            AddGridPopupItems(*LinePopup);
        });
    });
    PODetailGrid->SetPopupMenu(LinePopup);
    auto* returnPopup = new QMenu(RADetailGrid);
    connect(returnPopup, &QMenu::aboutToShow, this,
        [returnPopup] { guarded([returnPopup] { AddGridPopupItems(*returnPopup); }); });
    RADetailGrid->SetPopupMenu(returnPopup);
}

QWidget* TPORec::CreateBlanketBand()
{
    BlanketBand = new QWidget(this);
    auto* row = new QHBoxLayout(BlanketBand);
    row->setContentsMargins(0, 0, 0, 0);
    EditPOBtn = new QPushButton(QStringLiteral("&Edit PO"), BlanketBand);
    connect(EditPOBtn, &QPushButton::clicked, this, [this] { guarded([this] { EditPOBtnClick(); }); });
    row->addWidget(EditPOBtn);
    BlanketValue = addFigure(*row, QStringLiteral("Blanket Value"));
    BlanketUsed = addFigure(*row, QStringLiteral("Blanket Used"));
    BlanketBalance = addFigure(*row, QStringLiteral("Blanket Balance"));
    // The band starts hidden and is shown by ShowDocument when the current document has blanket
    // figures.
    BlanketBand->hide();
    return BlanketBand;
}

// The topic is stored on each control as the property "helpContext", which HelpKey reads back.
// Controls left out of the table need no entry: they take the topic of the nearest parent that has
// one.
void TPORec::SetHelpTopics()
{
    const std::pair<QWidget*, int> topics[]
        = { { this, 300 }, { ReceiptNo, 1320 }, { FindReceiptBtn, 301 }, { Vendor, 1321 },
              { VendorLstBtn, 1321 }, { AddOrdersBtn, 1322 }, { RecDate, 1323 }, { DeliveredBy, 1324 },
              { Status, 1325 }, { Documents, 1326 }, { BackorderControl, 1330 }, { PODetailGrid, 1300 } };
    for (const auto& [control, topic] : topics)
        control->setProperty("helpContext", topic);
}

// Finds the most exact topic for the focused control. In a line grid the selected column is asked
// first; if that gives 0, the search climbs the parents until one has a topic, and it stops at
// this window. The order box, for example, has no topic and neither has the header panel, so it
// ends at the window's 300. With nothing focused the window's topic is used as well.
void TPORec::HelpKey()
{
    QWidget* focused = focusWidget();
    const auto inside = [focused](const QWidget* control) {
        return focused != nullptr && (focused == control || control->isAncestorOf(focused));
    };
    int topic = 0;
    if (inside(PODetailGrid))
        topic = OrderLineColumnHelpContext(PODetailGrid->SelectedField());
    else if (inside(RAExpressGrid))
        topic = ReceiptReturnLines::ExpressColumnHelpContext(RAExpressGrid->SelectedField());
    else if (inside(ExpressGrid))
        topic = ExpressColumnHelpContext(ExpressGrid->SelectedField());
    for (QWidget* control = focused; topic == 0 && control != nullptr; control = control->parentWidget()) {
        topic = control->property("helpContext").toInt();
        if (control == this)
            break;
    }
    ShowHelpContext(topic != 0 ? topic : property("helpContext").toInt());
}

void TPORec::ShowOrderLineColumns()
{
    if (!PODetailGrid->LoadLayout()) {
        // Without a saved layout the default columns are used, and these already leave out
        // withdrawn fields, so the filter below is needed just for a layout that was loaded.
        ApplyDefaultColumns();
        return;
    }
    // A layout saved before a feature went missing or values were hidden
    // still names those columns.
    std::vector<GridColumn> columns = PODetailGrid->Columns();
    const auto withdrawn
        = [this](const GridColumn& column) { return data_->OrderLineFieldWithdrawn(column.fieldName); };
    if (std::erase_if(columns, withdrawn) > 0)
        PODetailGrid->SetColumns(std::move(columns));
}

void TPORec::ShowReturnLineColumns()
{
    // The defaults are put together first and applied just where the grid finds no saved layout.
    // Rate and amount columns are left out of them when receipt values are hidden, and the tax
    // column also when tax is not in use.
    QStringList express { QStringLiteral("racode\t14\tReturn Type"), QStringLiteral("credqty\t8\tCred Qty"),
        QStringLiteral("creduom\t6\tCred UOM") };
    if (!data_->HideReceiptValues) {
        express << QStringLiteral("credrate\t9\tCred Rate") << QStringLiteral("credamount\t10\tCred Amount");
        if (TaxInUse())
            express << QStringLiteral("credtax\t9\tCred Tax");
    }
    if (!RAExpressGrid->LoadLayout())
        RAExpressGrid->SetSelected(express);
    if (RADetailGrid->LoadLayout())
        return;
    QStringList columns { QStringLiteral("description\t30\tDescription"),
        QStringLiteral("quantity\t10\tQuantity"), QStringLiteral("uom\t6\tUOM") };
    if (!data_->HideReceiptValues)
        columns << QStringLiteral("rate\t10\tRate") << QStringLiteral("amount\t12\tAmount")
                << QStringLiteral("credamount\t12\tCredit Amount");
    RADetailGrid->SetSelected(columns);
}

QWidget* TPORec::CreateHeader()
{
    auto* panel = new QWidget(this);
    auto* columns = new QHBoxLayout(panel);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 0);

    auto* numberRow = new QHBoxLayout;
    ReceiptNo = new TDBLookupCombo(panel);
    ReceiptNo->setMinimumWidth(ReceiptNo->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 24);
    // The list runs over RH2, while the other header fields are bound to dsRecHeader. Browsing the
    // list, or its first and last buttons, therefore does not change the receipt on show; that
    // happens in ReceiptChosen once the list is closed with a choice.
    ReceiptNo->SetLookupSource(&data_->dsRH2);
    ReceiptNo->LookupField = QStringLiteral("recnumber");
    ReceiptNo->SetSelected({ QStringLiteral("recnumber\t10\tRecNumber"),
        QStringLiteral("recdate\t10\tRecDate"), QStringLiteral("supplier\t10\tVendor"),
        QStringLiteral("reference\t15\tReference"), QStringLiteral("Status\t8\tStatus") });
    ReceiptNo->OnDropDown = [this] { data_->FindReceiptDropDown(); };
    ReceiptNo->Search = &TPORec::SearchReceiptList;
    ReceiptNo->AddListButton(
        QStringLiteral("Go To &First"), [this] { guarded([this] { data_->RH2.First(); }); });
    ReceiptNo->AddListButton(
        QStringLiteral("Go To &Last"), [this] { guarded([this] { data_->RH2.Last(); }); });
    connect(ReceiptNo, &TDBLookupCombo::closedUp, this, [this](bool accepted) {
        if (accepted)
            guarded([this] { ReceiptChosen(ReceiptNo->Value().trimmed()); });
    });
    NewReceiptBtn = new QPushButton(QStringLiteral("Start a new receipt"), panel);
    connect(NewReceiptBtn, &QPushButton::clicked, this, [this] { guarded([this] { NewClick(); }); });
    FindReceiptBtn = new QPushButton(QStringLiteral("Find Receipt"), panel);
    connect(
        FindReceiptBtn, &QPushButton::clicked, this, [this] { guarded([this] { ReceiptNo->DropDown(); }); });
    numberRow->addWidget(ReceiptNo);
    numberRow->addWidget(NewReceiptBtn);
    numberRow->addWidget(FindReceiptBtn);
    left->addRow(QStringLiteral("Receipt No"), numberRow);

    auto* vendorRow = new QHBoxLayout;
    Vendor = new TDBEdit(panel);
    Vendor->SetDataSource(&data_->dsRecHeader);
    Vendor->SetDataField(QStringLiteral("supplier"));
    VendorLstBtn = new QPushButton(QStringLiteral("..."), panel);
    VendorLstBtn->setMaximumWidth(30);
    connect(VendorLstBtn, &QPushButton::clicked, this,
        [this] { guarded([this] { data_->VendorLstBtnClick(); }); });
    VendorName = new TDBEdit(panel);
    VendorName->SetDataSource(&data_->dsRecHeader);
    VendorName->SetDataField(QStringLiteral("vendorname"));
    // The vendor name follows the vendor record and is not typed here, so the field is read-only
    // and Tab passes it by.
    VendorName->setReadOnly(true);
    VendorName->setFocusPolicy(Qt::NoFocus);
    Vendor->setFixedWidth(Vendor->fontMetrics().horizontalAdvance(QStringLiteral("MMMMMMMM")));
    vendorRow->addWidget(Vendor);
    vendorRow->addWidget(VendorLstBtn);
    vendorRow->addWidget(VendorName, 1);
    left->addRow(QStringLiteral("Vendor"), vendorRow);

    auto* orderRow = new QHBoxLayout;
    OrderBox = new QLineEdit(panel);
    OrderBox->setMaxLength(12);
    // Wide enough for a whole order number, however the row is squeezed.
    OrderBox->setMinimumWidth(OrderBox->fontMetrics().horizontalAdvance(QStringLiteral("000000000000")) + 12);
    connect(OrderBox, &QLineEdit::editingFinished, this, [this] { guarded([this] { OrderBoxExit(); }); });
    AddOrdersBtn = new QPushButton(QStringLiteral("Add Orders or Returns to Receipt"), panel);
    connect(AddOrdersBtn, &QPushButton::clicked, this, [this] { guarded([this] { AddOrdersClick(); }); });
    DeleteOrderBtn = new QPushButton(QStringLiteral("Delete order from receipt"), panel);
    connect(DeleteOrderBtn, &QPushButton::clicked, this, [this] { guarded([this] { DeleteOrderClick(); }); });
    orderRow->addWidget(OrderBox);
    orderRow->addWidget(AddOrdersBtn);
    orderRow->addWidget(DeleteOrderBtn);
    left->addRow(QStringLiteral("Purchase Order"), orderRow);

    RecDate = new TDBDateEdit(panel);
    RecDate->SetDataSource(&data_->dsRecHeader);
    RecDate->SetDataField(QStringLiteral("recdate"));
    right->addRow(QStringLiteral("Receipt Date"), RecDate);
    DeliveredBy = new TDBEdit(panel);
    DeliveredBy->SetDataSource(&data_->dsRecHeader);
    DeliveredBy->SetDataField(QStringLiteral("deliveryby"));
    right->addRow(QStringLiteral("Delivered By"), DeliveredBy);
    Status = new QLabel(panel);
    Status->setStyleSheet(QStringLiteral("color: red"));
    right->addRow(QStringLiteral("Status"), Status);
    BackorderControl = new QComboBox(panel);
    BackorderControl->addItems(
        { QStringLiteral("Prompt"), QStringLiteral("Always"), QStringLiteral("Never") });
    // The index itself is the stored setting: 0 for Prompt, 1 for Always and 2 for Never, so the
    // order of the entries must not change. The signal is connected after the index is set, which
    // is why the first choice is copied to data_ by hand.
    BackorderControl->setCurrentIndex(PORecData::BackorderSetting());
    data_->BackorderChoice = BackorderControl->currentIndex();
    connect(BackorderControl, &QComboBox::currentIndexChanged, this,
        [this](int choice) { data_->BackorderChoice = choice; });
    BackorderControl->setContextMenuPolicy(Qt::ActionsContextMenu);
    BackorderPermAction = new QAction(QStringLiteral("Make Permanent"), BackorderControl);
    connect(BackorderPermAction, &QAction::triggered, this,
        [this] { guarded([this] { BackorderPermClick(); }); });
    BackorderControl->addAction(BackorderPermAction);
    right->addRow(QStringLiteral("Backorder Control"), BackorderControl);
    return panel;
}

QWidget* TPORec::CreateTotals()
{
    auto* band = new QWidget(this);
    auto* row = new QHBoxLayout(band);
    AddVendorAddons = addFigure(*row, QStringLiteral("Add Vendor Addons"));
    AddonsTotal = addFigure(*row, QStringLiteral("Addons Total"));
    TaxTotal = addFigure(*row, QStringLiteral("Tax Total"));
    ReceiptTotal = addFigure(*row, QStringLiteral("Receipt Total"));
    return band;
}

void TPORec::CreateToolBar()
{
    Tools = new TToolBar(this);
    // Makes a tool button whose step runs inside guarded. The step is copied into the connection,
    // since the parameter is gone once the button has been made.
    const auto action = [this](const QString& text, auto step) {
        QAction* a = Tools->addAction(text);
        connect(a, &QAction::triggered, this, [step] { guarded(step); });
        return a;
    };
    FinishAction = action(QStringLiteral("&Finish"), [this] { FinishClick(); });
    FinishAction->setShortcut(Qt::Key_F3);
    NewAction = action(QStringLiteral("&New"), [this] { NewClick(); });
    NewAction->setShortcut(Qt::Key_F11);
    action(QStringLiteral("First"), [this] { data_->GoFirst(); });
    action(QStringLiteral("Prior"), [this] { data_->GoPrior(); });
    action(QStringLiteral("Next"), [this] { data_->GoNext(); });
    action(QStringLiteral("Last"), [this] { data_->GoLast(); });
    PrintAction = action(QStringLiteral("Print Receipt"), [this] { RecPrintClick(); });
    ExpressAction
        = action(QStringLiteral("Open/Close E&xpress Receipt Window"), [this] { ExpressBtnClick(); });
    auto* expressMenu = new QMenu(this);
    ExpressPermAction = expressMenu->addAction(QStringLiteral("Make Permanent"));
    ExpressPermAction->setCheckable(true);
    // The item flips its own mark; the click writes the setting from the mark it had.
    connect(
        ExpressPermAction, &QAction::triggered, this, [this] { guarded([this] { ExpressPermClick(); }); });
    // The button itself opens or closes the express side, and the arrow beside it opens the menu
    // with the permanent setting. The cast yields null if the tool bar has no plain tool button
    // for the action, and the menu is then not attached.
    if (auto* expressButton = qobject_cast<QToolButton*>(Tools->widgetForAction(ExpressAction))) {
        expressButton->setMenu(expressMenu);
        expressButton->setPopupMode(QToolButton::MenuButtonPopup);
    }
    ShowDetailAction = action(QStringLiteral("Show Detail"), [this] { ShowDetailClick(); });
    PostAction = action(QStringLiteral("&Post"), [this] { PostRecClick(); });
    DeleteAction = action(QStringLiteral("&Delete"), [this] { VoidRecClick(); });
    RecAllAction = action(QStringLiteral("&Rec All"), [this] { RecAllClick(); });
    AddonsAction = action(QStringLiteral("&Addons"), [this] { AddonsClick(); });
    NoteAction = action(QStringLiteral("N&ote"), [this] { NotesClick(); });
    NoteAction->setShortcut(Qt::Key_F9);
    action(QStringLiteral("Whats This Help"), [] { QWhatsThis::enterWhatsThisMode(); });
}

void TPORec::AddonsClick()
{
    TtbTable& header = data_->RecHeader;
    if (header.State() == TDataSetState::dsInsert) {
        // A new receipt is stored (and numbered) first; without a vendor there is nothing to charge.
        if (header.FieldByName(QStringLiteral("supplier")).AsString().trimmed().isEmpty())
            return;
        header.Post();
    }
    // The receipt is locked after it has been stored, since before that a new receipt has no
    // number. ShowReceipt afterwards brings the changed add-on totals into the band.
    data_->LockReceipt();
    TPORecAddons addons(*data_, this);
    RunDialog(addons);
    ShowReceipt();
}

// One command serves both ways. A posted receipt is unposted after a question and the method ends
// there; a voided one is refused with an exception. Otherwise the header is completed and stored,
// the lines of its documents are loaded, and the posting dialog does the rest. The header has to
// be stored before the dialog opens, because posting works on the stored record.
void TPORec::PostRecClick()
{
    TtbTable& header = data_->RecHeader;
    if (header.State() == TDataSetState::dsInsert) {
        // A new receipt is stored (and numbered) first; without a vendor there is nothing to post.
        if (header.FieldByName(QStringLiteral("supplier")).AsString().trimmed().isEmpty())
            return;
        header.Post();
    }
    data_->LockReceipt();
    if (header.FieldByName(QStringLiteral("posted")).AsBoolean()) {
        if (!dialogs().confirmYesNo(
                QStringLiteral("This receipt has been posted would you like to unpost it?")))
            return;
        ReceiptUnposting(*data_).UnpostReceipt();
        data_->RH2.Refresh();
        ShowReceipt();
        return;
    }
    if (header.FieldByName(QStringLiteral("voided")).AsBoolean())
        throw Exception(QStringLiteral("Receipt has been voided"));
    // The header goes into edit here so that the vendor details and the terms dates can be written
    // to it. If the details dialog is not accepted, Cancel drops these edits and nothing is
    // posted.
    if (header.State() == TDataSetState::dsBrowse)
        header.Edit();
    const QString vendor = header.FieldByName(QStringLiteral("supplier")).AsString();
    // Extra vendor details are asked for just when the receipt has no vendor name and the host
    // marks the vendor as a summary one. A receipt that already carries a name goes straight on.
    if (header.FieldByName(QStringLiteral("vendorname")).AsString().trimmed().isEmpty()
        && HostVendorIsSummary(FormatVendor(vendor))) {
        TPORecSupDet details(*data_, this);
        if (RunDialog(details) != QDialog::Accepted) {
            header.Cancel();
            return;
        }
    }
    data_->SetReceiptTermsDates();
    if (header.State() != TDataSetState::dsBrowse)
        header.Post();
    // Every order on the receipt shows this receipt's figures, not those of
    // another receipt holding it too, before posting compares them.
    data_->Documents().LoadEveryDocumentsLines();
    AutoChangeOrderHandOver autoChangeOrders(this, data_->COAutoCommit, data_->MaxAutoCOValue);
    autoChangeOrders.RunDialog = [this](QDialog& dialog) { return RunDialog(dialog); };
    // A ChangeOrders handler set on the window takes precedence; without one, the local
    // autoChangeOrders does the work with the limits held in data_.
    ReceiptPosting posting(*data_, ChangeOrders != nullptr ? *ChangeOrders : autoChangeOrders);
    posting.AskUnitRateComplete = [this](const QString& question) {
        TURCompleteDLG dialog(this);
        dialog.Message->setText(question);
        return RunDialog(dialog) == QDialog::Accepted;
    };
    // The number is noted before the dialog runs, because posting can take the receipt out of the
    // pending list, and the header would then stand on another record.
    const QString number = data_->ReceiptNumber();
    TPORecPost post(*data_, posting, this);
    post.PrintReceipt = [this] { RecPrintClick(); };
    RunDialog(post);
    // Posting changed orders, returns and invoices behind the window's tables.
    for (TtbTable* table : { &data_->POHeader, &data_->POH, &data_->RAHeader, &data_->RAH, &data_->APINHead,
             &data_->APINTran, &data_->ICTrans })
        if (table->Active())
            table->Refresh();
    // A posted receipt leaves the list of pending receipts; the window goes on with a new one.
    if (!header.Locate(QStringLiteral("recnumber"), number)) {
        data_->RH2.Refresh();
        data_->StartNewReceipt();
        OrderBox->clear();
        NewReceiptBtn->setFocus();
    }
    ShowReceipt();
}

void TPORec::VoidRecClick()
{
    // The tables are read again whatever happened: a rollback leaves the
    // views on records that no longer hold what they show.
    struct Reload {
        TPORec& window;
        // Runs on each way out of the method, including an exception from VoidReceipt. The refresh
        // is inside guarded because a second exception during that unwinding would end the
        // program. The cursor is restored first, so that a message is not shown under the wait
        // cursor.
        ~Reload()
        {
            QApplication::restoreOverrideCursor();
            guarded([this] { window.RefreshReceiptTables(); });
        }
    };
    const bool holdsNewReceipt = data_->RecHeader.State() == TDataSetState::dsInsert;
    // A receipt still being entered has not been stored, so there is nothing to void. Leaving
    // before the cursor is set also keeps Reload from running.
    if (holdsNewReceipt)
        return;
    ReceiptUnposting voiding(*data_);
    // The cursor is set just before Reload is created, so that each restore in its destructor
    // answers one set.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Reload reload { *this };
    voiding.VoidReceipt();
}

void TPORec::RefreshReceiptTables()
{
    data_->RefreshReceiptTables();
    // Voiding can leave the pending list empty. A new receipt is then started, so that the bound
    // fields have a record to work on.
    if (data_->RecHeader.IsEmpty())
        data_->StartNewReceipt();
    ShowReceipt();
}

void TPORec::NewClick()
{
    data_->StartNewReceipt();
    // The order box still named the document of the receipt left.
    if (data_->RecHeader.State() == TDataSetState::dsInsert)
        OrderBox->clear();
}

void TPORec::FinishClick() { CloseMdiChild(*this); }

void TPORec::ApplyDefaultColumns()
{
    QStringList fields = data_->DefaultOrderLineColumns();
    if (fields.isEmpty())
        fields = { QStringLiteral("poline"), QStringLiteral("shortdescription"),
            QStringLiteral("revqtyordered"), QStringLiteral("unitofmeasure"), QStringLiteral("qtyrecd"),
            QStringLiteral("qtythistran"), QStringLiteral("valuethistran") };
    // The completion picture leads every default layout.
    fields.removeAll(QStringLiteral("CmpCB"));
    fields.prepend(QStringLiteral("CmpCB"));
    QStringList columns;
    for (const QString& name : fields) {
        const TField& field = data_->PODetail.FieldByName(name);
        // Withdrawn columns (hidden values, missing host features) stay off.
        if (field.Visible())
            columns << name + QStringLiteral("\t12\t") + field.DisplayLabel();
    }
    PODetailGrid->SetSelected(columns);
}

void TPORec::LineCellColors(const QString& field, const GridRow& row, QColor& text, QColor& background)
{
    // Colours are changed just where a rule applies; otherwise the grid's own colours stay. Both
    // completion flags are passed on, because a line completed on this receipt is to look
    // different from one completed earlier.
    const OrderLineCellLook look = OrderLineCellLookOf(field, row.Value(field).toString(),
        row.Value(QStringLiteral("completed")).toBool(),
        row.Value(QStringLiteral("completedthistran")).toBool());
    if (look.completedEarlier)
        background = QPalette().color(QPalette::Button);
    // A blank code shows only its mask's separators: drawn in the cell's colour.
    if (look.blankCode)
        text = Qt::transparent;
}

void TPORec::ReturnLineCellColors(const QString& field, const GridRow& row, QColor& text, QColor& background)
{
    if (ReceiptReturnLines::CompletedElsewhere(row.Value(QStringLiteral("complete")).toBool(),
            row.Value(QStringLiteral("completedtt")).toBool()))
        background = QPalette().color(QPalette::Button);
    // The return line's account is the order line's GL account.
    const QString codeField = field.compare(QLatin1String("account"), Qt::CaseInsensitive) == 0
        ? QStringLiteral("glaccount")
        : field;
    // The two completion flags are passed as false because completion has been settled above by
    // the return line's own fields. This call is made for its blank code test alone.
    if (OrderLineCellLookOf(codeField, row.Value(field).toString(), false, false).blankCode)
        text = Qt::transparent;
}

void TPORec::RADetailGridDblClick()
{
    // The grid's focus is passed along as an argument, so the decision about it is left to
    // ToggleRALineComplete. The repaint covers the whole grid because the completion colour
    // applies to each cell of a line.
    data_->ReturnLines().ToggleRALineComplete(
        RADetailGrid->hasFocus() || RADetailGrid->isAncestorOf(focusWidget()));
    RADetailGrid->View().viewport()->update();
}

void TPORec::ReturnTypeChosen(int index)
{
    TtbTable& line = data_->RADetail;
    if (index < 0 || line.IsEmpty())
        return;
    // The code stands after the tab in the entry. If the line already has it, the method leaves
    // before Edit, so that picking the same type again does not put the line into edit.
    const int racode = ReturnTypeBox->itemText(index).section(QLatin1Char('\t'), 1, 1).toInt();
    if (line.FieldByName(QStringLiteral("racode")).AsInteger() == racode)
        return;
    if (line.State() == TDataSetState::dsBrowse)
        line.Edit();
    line.FieldByName(QStringLiteral("racode")).SetAsInteger(racode);
}

void TPORec::ResetColumnsClick()
{
    // The saved layout is removed as well as the one on screen; otherwise LoadLayout would find
    // the old columns the next time the window opens.
    TRegistry().DeleteKey(PODetailGrid->LayoutKey());
    ApplyDefaultColumns();
}

void TPORec::UncompleteClick()
{
    // The grid is read-only, so the reopened line is stored at once.
    if (data_->UncompleteLine())
        data_->PODetail.Post();
}

void TPORec::NotesClick()
{
    // The search also moves RecTrans to the receipt line that belongs to the current order line,
    // and ReceiptLineNoteClick relies on that position. Without a receipt line just the order
    // line's note is offered, so index 0 is the order note in both cases.
    const bool receiptLine = data_->LocateReceiptLine();
    QStringList choices { QStringLiteral("Order Line Note") };
    if (receiptLine)
        choices << QStringLiteral("Receipt Line Note");
    TPONoteSelect select(this, choices);
    if (RunDialog(select) != QDialog::Accepted)
        return;
    if (select.NoteIndex() == 0) {
        EditOrderLineNote(this, data_->dsPODetail, RunDialog);
        if (data_->PODetail.State() == TDataSetState::dsEdit)
            data_->PODetail.Post();
    } else if (receiptLine) {
        ReceiptLineNoteClick();
    }
}

void TPORec::ReceiptLineNoteClick()
{
    TtbTable& line = data_->RecTrans;
    // The attachment links follow the receipt header through recnumber, which limits them to this
    // receipt. Table and source are locals, so they serve just for as long as the editing call
    // below runs.
    TtbTable links;
    links.SetDatabase(line.Database());
    links.SetTableName(QStringLiteral("recatch"));
    links.SetIndexFieldNames(QStringLiteral("receiptno"));
    links.SetMasterSource(&data_->dsRecHeader);
    links.SetMasterFields(QStringLiteral("recnumber"));
    TDataSource linksSource(&links);
    line.Edit();
    // Each sitting on a plain receipt note starts with the date and time.
    if (!UseRichText) {
        TField& note = line.FieldByName(QStringLiteral("notes"));
        note.SetAsString(StampedNote(note.AsString(), QDateTime::currentDateTime()));
    }
    EditRecordAttachments(this, data_->dsRecTrans, linksSource, QStringLiteral("notes"),
        QStringLiteral("Receipt Line Attachments"), RunDialog);
}

bool TPORec::DistributeTaxesOffered()
{
    // The order of the tests matters: LocateReceiptLine must have moved RecTrans to the line
    // before its tax amount is read. The two settings come first, so that no search is made where
    // taxes cannot be distributed at all.
    return TaxInUse() && APTaxUse() == 3 && data_->LocateReceiptLine()
        && data_->RecTrans.FieldByName(QStringLiteral("taxamount")).AsFloat() != 0;
}

// Tries the receipt number first and the vendor code second. For the text "123" the code is sought
// as seven blanks and "123"; a text such as "AB12" is not a number and is tried behind leading
// blanks.
bool TPORec::SearchReceiptList(TDataSet& receipts, const QString& text)
{
    if (SearchPartial(receipts, QStringLiteral("recnumber"), text))
        return true;
    // Vendor codes are kept right-justified: a number is sought in its ten
    // characters, other codes behind up to nine blanks.
    try {
        bool number = false;
        text.trimmed().toLongLong(&number);
        if (number)
            return SearchRightJustified(receipts, QStringLiteral("supplier"), text.trimmed(), 10);
        return SearchWithLeadingBlanks(receipts, QStringLiteral("supplier"), text, 9);
    } catch (const Exception&) {
        // A search that fails leaves the list where it is.
        return false;
    }
}

void TPORec::ShowDetailClick()
{
    // The command is also reached by double routes such as keys and the line menu, so the
    // conditions are tested here again: values must be visible, the document must not be a return,
    // and there must be a line.
    if (data_->HideReceiptValues || data_->CurrentDocumentType() == kReturnAuthorityDocument || data_->PODetail.IsEmpty())
        return;
    // A new receipt that has no number yet cannot be locked by it and goes on without a lock.
    if (!data_->ReceiptNumber().trimmed().isEmpty())
        data_->LockReceipt();
    data_->LocateReceiptLine();
    const ScopedFlag zoomOpen(data_->ReceiptZoomOpen);
    TPORecZoom zoom(*data_, this);
    const bool accepted = RunDialog(zoom.Dialog()) == QDialog::Accepted;
    TtbTable& line = data_->PODetail;
    // The dialog can leave the order line in edit. Accepting stores it and any other way of
    // closing drops the changes, so the line is not left open when the grids are redrawn.
    if (line.State() == TDataSetState::dsEdit) {
        if (accepted)
            line.Post();
        else
            line.Cancel();
    }
    RefreshLines();
}

void TPORec::RecPrintClick()
{
    TPORecPrint::UseReceiptDesign();
    TPORecPrint print(*data_, this);
    RunDialog(print);
}

void TPORec::UserFieldsClick()
{
    // User fields belong to the receipt line, so nothing opens for an order line that has not been
    // received against.
    if (!data_->LocateReceiptLine())
        return;
    TPORecRecUserFlds fields(*data_, this);
    RunDialog(fields);
}

void TPORec::ExpressBtnClick()
{
    const bool show = !ExpressGrid->isVisible();
    for (QSplitter* panel : { OrderPanel, ReturnPanel }) {
        QWidget* express = panel->widget(1);
        // The width is read before the side is hidden, so that the next opening and the saved
        // setting get back the width the clerk had chosen.
        if (!show && express->isVisible())
            expressWidth_ = express->width();
        express->setVisible(show);
        if (show)
            panel->setSizes({ std::max(panel->width() - expressWidth_, 1), expressWidth_ });
    }
}

void TPORec::ExpressPermClick()
{
    // The action has already flipped its mark: it now shows the new setting.
    PORecData::SaveExpressSetting(ExpressPermAction->isChecked());
}

void TPORec::BackorderPermClick() { PORecData::SaveBackorderSetting(BackorderControl->currentIndex()); }

void TPORec::DistributeTaxesClick()
{
    // The search moves RecTrans to the receipt line, whose taxes DistributeLineTax then works on.
    // Without such a line there are no received amounts to spread.
    if (!data_->LocateReceiptLine()) {
        dialogs().showMessage(
            QStringLiteral("You must receive against this line before you can adjust the taxes"));
        return;
    }
    DistributeLineTax();
}

// Offers documents in one of two ways. With a vendor on the receipt, the header is stored, the
// order and return tables are refreshed and a list for that vendor's receipt opens. Without one, a
// lookup over the open orders is shown and the chosen order is added. A posted or voided receipt
// is refused before either.
void TPORec::AddOrdersClick()
{
    ReceiptDocuments& documents = data_->Documents();
    documents.CheckReceiptOpen(QStringLiteral("This receipt is posted and cannot be altered."),
        QStringLiteral("This receipt has been voided and cannot be altered."));
    TtbTable& header = data_->RecHeader;
    if (!header.FieldByName(QStringLiteral("supplier")).AsString().trimmed().isEmpty()) {
        if (header.State() != TDataSetState::dsBrowse)
            header.Post();
        data_->POHeader.Refresh();
        data_->RAHeader.Refresh();
        TPORecPOList list(*data_, this);
        RunDialog(list);
        OrderBox->setText(data_->RecDetail.IsEmpty()
                ? QString()
                : data_->RecDetail.FieldByName(QStringLiteral("ponumber")).AsString().trimmed());
        return;
    }
    // Without a vendor every order that can be received is offered.
    TtbTable orders(header.Database());
    orders.SetTableName(QStringLiteral("poheader"));
    orders.SetReadOnly(true);
    orders.SetFilter(QStringLiteral("postatus = 2 or postatus = 3 or postatus = 4"));
    orders.SetFiltered(true);
    orders.AddCalculatedField(QStringLiteral("Status"), TFieldType::ftString, 20);
    orders.AddCalculatedField(QStringLiteral("OrderType"), TFieldType::ftString, 20);
    orders.OnCalcFields = [](TDataSet& order) {
        order.FieldByName(QStringLiteral("Status"))
            .SetAsString(OrderStatusText(order.FieldByName(QStringLiteral("postatus")).AsInteger()));
        order.FieldByName(QStringLiteral("OrderType"))
            .SetAsString(OrderTypeText(order.FieldByName(QStringLiteral("potype")).AsString()));
    };
    orders.Open();
    TDataSource source(&orders);
    // The dialog is declared after the table and the source it shows, so it is destroyed before
    // them. The two buttons below hold the table by reference and depend on that.
    TLookupDialog lookup(this);
    lookup.setWindowTitle(QStringLiteral("Order Lookup"));
    lookup.SetLookupSource(&source);
    lookup.Grid->SetSelected({ QStringLiteral("ponumber\t12\tPO Number"),
        QStringLiteral("supplier\t10\tSupplier"), QStringLiteral("supname\t20\tName"),
        QStringLiteral("OrderType\t16\tOrder Type"), QStringLiteral("Status\t16\tStatus"),
        QStringLiteral("job\t10\tJob"), QStringLiteral("podate\t10\tPO Date"),
        QStringLiteral("deliverydate\t10\tDelivery Date"), QStringLiteral("requestedby\t15\tRequested By"),
        QStringLiteral("requisitionno\t10\tRequisition No"), QStringLiteral("podesc\t30\tPO Description") });
    auto* first = new QPushButton(QStringLiteral("Goto First"), &lookup);
    auto* last = new QPushButton(QStringLiteral("Goto Last"), &lookup);
    connect(first, &QPushButton::clicked, &lookup, [&orders] { guarded([&orders] { orders.First(); }); });
    connect(last, &QPushButton::clicked, &lookup, [&orders] { guarded([&orders] { orders.Last(); }); });
    lookup.layout()->addWidget(first);
    lookup.layout()->addWidget(last);
    // An accepted dialog over an empty list has no current order to read, so it counts as no
    // choice.
    if (RunDialog(lookup) != QDialog::Accepted || orders.IsEmpty())
        return;
    const QString number = orders.FieldByName(QStringLiteral("ponumber")).AsString().trimmed();
    if (documents.AddOrder(number))
        OrderBox->setText(number);
}

void TPORec::OrderBoxExit()
{
    const QString typed = OrderBox->text().trimmed();
    // The modified mark is set by typing and cleared by setText, so a number that the window
    // itself put in the box is not added as an order.
    if (typed.isEmpty() || !OrderBox->isModified())
        return;
    // The mark is cleared before the order is added because editingFinished can come twice for one
    // entry, as with Enter and then the loss of focus to a message. The second call then finds the
    // box unmodified and leaves.
    OrderBox->setModified(false);
    if (!data_->Documents().AddTypedOrder(typed))
        OrderBox->clear();
}

void TPORec::DeleteOrderClick()
{
    data_->Documents().RemoveDocument();
    OrderBox->clear();
}

void TPORec::RecAllClick() { data_->Documents().ReceiveAll(); }

void TPORec::ReceiveLineClick()
{
    if (PODetailGrid->hasFocus() || PODetailGrid->isAncestorOf(focusWidget()))
        data_->Documents().ReceiveOrUnreceiveLine();
}

void TPORec::PercentCompleteClick()
{
    if (ExpressGrid->SelectedField().compare(QLatin1String("PercentThisTran"), Qt::CaseInsensitive) != 0
        || data_->PODetail.IsEmpty())
        return;
    // The answer is compared as text with the value shown. For a stored 33.333 the box shows
    // "33.33"; if that comes back unchanged nothing is written, so the stored value is not
    // rounded. "40" differs and is set as 40, while text that is not a number is ignored.
    const QString current
        = QString::number(data_->PODetail.FieldByName(QStringLiteral("PercentThisTran")).AsFloat(), 'f', 2);
    const QString typed = dialogs().inputBox(
        QStringLiteral("Percent ~Complete"), QStringLiteral("Percentage complete to date"), current);
    bool ok = false;
    const double percent = typed.trimmed().toDouble(&ok);
    if (ok && typed.trimmed() != current)
        data_->Lines().SetPercentComplete(percent);
}

QString TPORec::ExpressColumn() const
{
    const QWidget* focused = focusWidget();
    // Focus in a cell editor counts as focus in the grid, since the editor is a child of it. An
    // empty result tells the caller that the clerk is not working in the express grid.
    const bool typing = focused != nullptr && (focused == ExpressGrid || ExpressGrid->isAncestorOf(focused));
    return typing ? ExpressGrid->SelectedField() : QString();
}

void TPORec::RefreshLines()
{
    // This repaints what the grids already hold and reads nothing again. ShowReceipt then brings
    // the totals and commands into line with the changed lines.
    for (TDBGrid* grid : { PODetailGrid, ExpressGrid, Lines })
        grid->View().viewport()->update();
    ShowReceipt();
}

void TPORec::DistributeLineTax()
{
    // Finish leaves the line's new totals in edit; they are stored with it.
    TdistributeTax dialog(data_->RecHeader, data_->RecTrans, data_->RecTax, data_->dsRecTax, this);
    RunDialog(dialog);
    if (data_->RecTrans.State() == TDataSetState::dsEdit)
        data_->RecTrans.Post();
}

void TPORec::FormActivate()
{
    data_->ReceiptWindowActivated = true;
    // Other workstations' changes show when the window comes back.
    if (data_->RecHeader.State() != TDataSetState::dsInsert)
        RefreshFormTables({ &data_->RecHeader, &data_->RH2, &data_->POH, &data_->RAH });
    data_->LoadReceiptLines();
    ShowReceipt();
}

void TPORec::SupplierLstExit()
{
    // Just tables that are open and in browse are read again, so that a record being edited or
    // added is not disturbed.
    for (TtbTable* table : { &data_->RecDetail, &data_->POHeader, &data_->RAHeader })
        if (table->Active() && table->State() == TDataSetState::dsBrowse)
            table->Refresh();
}

void TPORec::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    data_->ReceiptWindowActivated = true;
}

void TPORec::ReceiptChosen(const QString& number)
{
    if (!number.isEmpty())
        data_->ShowReceipt(number);
}

void TPORec::ShowReceiptNumber(const QString& number)
{
    ReceiptNo->SetValue(number);
    FindReceiptBtn->setEnabled(true);
}

void TPORec::FocusVendor()
{
    Vendor->setEnabled(true);
    Vendor->setFocus();
}

// Redraws everything outside the grids from the current header, and does nothing while the header
// table is closed. The status label must be set before RecStatusChange, which reads its text.
void TPORec::ShowReceipt()
{
    const TtbTable& header = data_->RecHeader;
    if (!header.Active())
        return;
    const auto value
        = [&header](const char* name) { return header.FieldByName(QLatin1String(name)).AsFloat(); };
    Status->setText(ReceiptStatusText(header.FieldByName(QStringLiteral("posted")).AsBoolean(),
        header.FieldByName(QStringLiteral("voided")).AsBoolean()));
    RecStatusChange();
    AddVendorAddons->setText(MoneyText(value("altsupproratetot")));
    AddonsTotal->setText(MoneyText(data_->OwnAddonsTotal()));
    TaxTotal->setText(MoneyText(value("taxamount")));
    ReceiptTotal->setText(MoneyText(value("recvalue")));
    ShowDocument();
}

// The caption follows the text of the status label, so it depends on ReceiptStatusText giving
// exactly "Posted". PostRecClick itself goes by the posted field, not by this caption.
void TPORec::RecStatusChange()
{
    PostAction->setText(
        Status->text() == QLatin1String("Posted") ? QStringLiteral("&Unpost") : QStringLiteral("&Post"));
}

void TPORec::ShowDocument()
{
    const int type = data_->CurrentDocumentType();
    const bool isReturn = type == kReturnAuthorityDocument;
    LinePanels->setCurrentWidget(isReturn ? ReturnPanel : OrderPanel);
    ShowDetailAction->setEnabled(!isReturn && !data_->HideReceiptValues);
    // Copied from the other action rather than worked out again, so that the tool bar and the line
    // menu offer the detail under the same conditions.
    EditDetailAction->setEnabled(ShowDetailAction->isEnabled());
    RecAllAction->setEnabled(
        type == 0 || type == orders::OrderType::PurchaseOrder || type == orders::OrderType::Subcontract);
    ExpressGrid->SetSelected(ExpressColumns(type, data_->HideReceiptValues, TaxInUse()));
    // With no document, or with one being edited or added, the box keeps its text. Elsewhere
    // setText also clears the modified mark, so that OrderBoxExit does not take the number for a
    // typed one.
    if (!data_->RecDetail.IsEmpty() && data_->RecDetail.State() == TDataSetState::dsBrowse)
        OrderBox->setText(data_->RecDetail.FieldByName(QStringLiteral("ponumber")).AsString().trimmed());
    const std::optional<BlanketFigures> blanket = data_->CurrentBlanket();
    BlanketBand->setVisible(blanket.has_value());
    if (blanket) {
        BlanketValue->setText(MoneyText(blanket->value));
        BlanketUsed->setText(MoneyText(blanket->used));
        BlanketBalance->setText(MoneyText(blanket->Balance()));
    }
}

void TPORec::closeEvent(QCloseEvent* event)
{
    // The member closedDown_ goes along with the step so that the close-down can be marked as done
    // and is not repeated by a later close event.
    closeOnce(event, closedDown_, [this] { data_->CloseDown(); });
}
