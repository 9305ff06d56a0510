/*
 * Shows the itemlocs rows in a grid where the count and the new unit rate can be typed. The
 * location box and "View all locations" set the range on Rows, a title click sets its order and
 * the filter narrows it further; grid and navigator follow through the shared data source. Actions
 * that change the range, order or filter, import counts or print first call CheckBrowseMode, so
 * that a row being edited is settled beforehand. Which locations are prepared, how cells are
 * marked and which orders and filters exist is decided by the inventory functions called here.
 */
#include "inventory/forms/UStkCount.h"

#include <map>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTableView>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/JournalDesigns.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridHelpers.h"
#include "inventory/PhysicalCounts.h"
#include "inventory/StockCountRules.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/IncrementalSearch.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ToolBar.h"
#include "reports/UCRPEDM.h"
#include "reports/UPrintDlg.h"
#include "shell/ReportModuleSetup.h"

namespace {

constexpr int StockCountHelp = 2430;

// An entry is field name, number and title, parted by tabs. The constructor uses the list twice:
// for the fields' display labels and as the grid's starting columns.
const QStringList stockCountColumns { QStringLiteral("itemcode\t12\tItem Code"),
    QStringLiteral("binlocation\t10\tBin Location"), QStringLiteral("Class\t6\tClass"),
    QStringLiteral("Description\t21\tDescription"), QStringLiteral("stocktakeqty\t13\tQty at Prep Time"),
    QStringLiteral("unitrate\t13\tUnit Rate at Prep"), QStringLiteral("UOM\t5\tUOM"),
    QStringLiteral("stocktakecount\t10\tActual Count"),
    QStringLiteral("adjustedunitrate\t11\tNew Unit Rate") };

// Kept out of the list above because ShowColumns adds this column just for the view of all
// locations.
const QString locationColumn = QStringLiteral("location\t10\tLocation");

}

TStockCount::TStockCount(TQZDM& module, QWidget* parent)
    : QWidget(parent)
    , Rows(&module.KQDATA)
    , Items(&module.KQDATA)
    , module_(module)
{
    setObjectName(QStringLiteral("StockCount"));
    setWindowTitle(QStringLiteral("Enter Physical Counts"));
    setAttribute(Qt::WA_DeleteOnClose);

    Items.SetReadOnly(true);
    OpenTableOn(Items, "itmmastr", "itemcode");
    Rows.SetTableName(QStringLiteral("itemlocs"));
    Rows.SetIndexFieldNames(QStringLiteral("location;itemcode"));
    // The callback ends in NotPrepared, which uses LocLst. That box is created further down, so
    // nothing may trigger the callback before then; Rows is opened near the end of the
    // constructor.
    inventory::AttachStockCountRules(module, Rows, Items, [this] { NotPrepared(); });
    // These fields are not among the starting columns of the grid, so their labels are not covered
    // by the loop that follows.
    for (const auto& [field, label] :
        std::map<QString, QString> { { QStringLiteral("location"), QStringLiteral("Location") },
            { QStringLiteral("qtyonhand"), QStringLiteral("Qty on Hand") },
            { QStringLiteral("valueonhand"), QStringLiteral("Value on Hand") },
            { QStringLiteral("lastissueddate"), QStringLiteral("Last Issued") },
            { QStringLiteral("lastreceiveddate"), QStringLiteral("Last Received") },
            { QStringLiteral("laststocktakedate"), QStringLiteral("Last Count") },
            { QStringLiteral("maxquantity"), QStringLiteral("Maximum") },
            { QStringLiteral("minquantity"), QStringLiteral("Minimum") },
            { QStringLiteral("reorderquantity"), QStringLiteral("Reorder Quantity") } })
        Rows.FieldByName(field).SetDisplayLabel(label);
    for (const GridColumn& column : ParseGridColumns(stockCountColumns))
        Rows.FieldByName(column.fieldName).SetDisplayLabel(column.title);
    // Locks the fields themselves and not just grid columns, so a further column shown in the grid
    // cannot be edited either. The two names are compared with exact case.
    for (int i = 0; i < Rows.FieldCount(); ++i) {
        TField& field = Rows.Fields(i);
        const QString name = field.FieldName();
        field.SetReadOnly(
            name != QLatin1String("stocktakecount") && name != QLatin1String("adjustedunitrate"));
    }

    auto* layout = new QVBoxLayout(this);
    auto* tools = new TToolBar(this);
    FinishAction = tools->addAction(QStringLiteral("&Finish"));
    FinishAction->setToolTip(QStringLiteral("Close current screen"));
    Navigator = new TDBNavigator(this);
    Navigator->SetDataSource(&DSRows);
    // The navigator only moves between rows; together with the grid's AllowInsert and AllowDelete
    // being off, it offers no way to add or remove an item location.
    Navigator->SetVisibleButtons(
        TNavigateBtn::nbFirst | TNavigateBtn::nbPrior | TNavigateBtn::nbNext | TNavigateBtn::nbLast);
    tools->addWidget(Navigator);
    PrintAction = tools->addAction(QStringLiteral("&Print"));
    PrintAction->setToolTip(QStringLiteral("Print a physical variance report "));
    FilterAction = tools->addAction(QStringLiteral("Filter"));
    FilterAction->setToolTip(QStringLiteral("Filter Records"));
    ImportAction = tools->addAction(QStringLiteral("Import &Mobile Count"));
    ImportAction->setToolTip(QStringLiteral("Import Physical Count From Mobile Count"));
    HelpAction = tools->addAction(QStringLiteral("&Help"));
    tools->addWidget(new QLabel(QStringLiteral(" Search "), tools));
    Search = new QLineEdit(tools);
    Search->setObjectName(QStringLiteral("Search"));
    Search->setMaximumWidth(140);
    tools->addWidget(Search);
    Gauge = new QProgressBar(tools);
    // A widget of a tool bar shows and hides through its action.
    gaugeAction_ = tools->addWidget(Gauge);
    gaugeAction_->setVisible(false);
    layout->addWidget(tools);

    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Location"), this);
    LocLst = new QComboBox(this);
    LocLst->setObjectName(QStringLiteral("LocLst"));
    LocLst->setEditable(true);
    label->setBuddy(LocLst);
    {
        // The block closes in the locations table's lifetime, so it is gone once the list is
        // filled.
        TtbTable locations(&module.KQDATA);
        OpenTableOn(locations, "location", "location");
        for (; !locations.Eof(); locations.Next()) {
            LocLst->addItem(fieldaccess::text(locations, "location").trimmed());
            // The description goes into a tool tip because the text of the box is itself the key:
            // ShowRows trims it and uses it as the range value.
            LocLst->setItemData(
                LocLst->count() - 1, fieldaccess::text(locations, "description").trimmed(), Qt::ToolTipRole);
        }
    }
    ViewAll = new QCheckBox(QStringLiteral("View all locations"), this);
    top->addWidget(label);
    top->addWidget(LocLst);
    top->addWidget(ViewAll);
    top->addStretch();
    layout->addLayout(top);

    STGrid = new TDBGrid(this);
    STGrid->setObjectName(QStringLiteral("STGrid"));
    STGrid->SetDataSource(&DSRows);
    STGrid->AllowInsert = false;
    STGrid->AllowDelete = false;
    STGrid->SetPictureMask(QStringLiteral("stocktakecount"), inventory::CountPicture());
    STGrid->TitleButtons = true;
    STGrid->OnTitleButtonClick
        = [this](const QString& field) { guarded([this, field] { TitleClick(field); }); };
    // The colour is worked out from the row being painted and not from the current record. Fixed
    // cells take the palette's button colour, and plain ones keep the background handed in.
    STGrid->SetCellColors([this](const QString& field, const GridRow& row, QColor&, QColor& background) {
        switch (inventory::StockCountCell(
            field, row.Text(field), row.Value(QStringLiteral("CostingMethod")).toInt())) {
        case inventory::CountCell::Entered:
            background = QColor(Qt::cyan);
            break;
        case inventory::CountCell::Fixed:
            background = palette().color(QPalette::Button);
            break;
        case inventory::CountCell::Plain:
            break;
        }
    });
    auto* menu = new QMenu(this);
    connect(menu, &QMenu::aboutToShow, menu, [menu] { AddGridPopupItems(*menu); });
    STGrid->SetPopupMenu(menu);
    layout->addWidget(STGrid);

    connect(FinishAction, &QAction::triggered, this, [this] { CloseMdiChild(*this); });
    connect(PrintAction, &QAction::triggered, this, [this] { guarded([this] { SpeedButton4Click(); }); });
    connect(FilterAction, &QAction::triggered, this, [this] { guarded([this] { FilterClick(); }); });
    connect(ImportAction, &QAction::triggered, this, [this] { guarded([this] { BtnPalmCntClick(); }); });
    connect(HelpAction, &QAction::triggered, this, [] { ShowHelpContext(StockCountHelp); });
    // Picking from the list arrives here, while a typed location arrives through editingFinished,
    // on Enter or when the box loses focus. ShowRows may therefore run twice for one location,
    // which sets the same range again.
    connect(LocLst, &QComboBox::activated, this, [this] { guarded([this] { ShowRows(); }); });
    connect(
        LocLst->lineEdit(), &QLineEdit::editingFinished, this, [this] { guarded([this] { ShowRows(); }); });
    connect(ViewAll, &QCheckBox::toggled, this, [this] { guarded([this] { ShowRows(); }); });
    connect(Search, &QLineEdit::textChanged, this, [this](const QString& text) {
        guarded([this, text] { SearchPartial(Rows, QStringLiteral("itemcode"), text); });
    });

    auto* keys = new KeyPreview(this);
    keys->bind(
        Qt::Key_F3, [this] { CloseMdiChild(*this); }, KeyMoment::Release);
    keys->bind(Qt::Key_F5, [this] { guarded([this] { FilterClick(); }); });
    // eventFilter tests for exactly these two objects, the location box for F4 and the grid's view
    // for F1. Another key needs both the filter installed and a branch there.
    LocLst->installEventFilter(this);
    STGrid->View().installEventFilter(this);

    // GFDM is dereferenced here, so it must exist before this window is created.
    ReportDesignName = JournalDesign(GFDM->sysjrnls, 17);
    // The box is editable, so the default location is shown even when the list lacks it. Setting
    // the text in code does not emit activated, hence the ShowRows call below.
    LocLst->setCurrentText(CtlDefaultLocation.trimmed());
    Rows.Open();
    // The starting columns are set first so that a saved layout can replace them. ShowRows comes
    // after LoadLayout, because its ShowColumns step then fits the location column to the current
    // view whatever the layout held.
    STGrid->SetSelected(stockCountColumns);
    STGrid->SetLayoutKey(QStringLiteral("software\\quorvel\\inv"), QStringLiteral("StockCountSTGrid"));
    STGrid->LoadLayout();
    ShowRows();
    DefaultFormWidth = 980;
    DefaultFormHeight = 460;
    RestoreFormPlacement(*this);
}

TStockCount::~TStockCount()
{
    // The window deletes itself on closing, so this runs then. The widget is still whole in the
    // destructor's body, and its placement can be read.
    guarded([this] { SaveFormPlacement(*this); });
}

// Called for a changed location and for the check box, and once at the end of the constructor. It
// changes the range but leaves the order and the filter alone.
void TStockCount::ShowRows()
{
    Rows.CheckBrowseMode();
    if (ViewAll->isChecked())
        Rows.CancelRange();
    else {
        const QString location = LocLst->currentText().trimmed();
        // The same value as start and end picks one location. On the index location;itemcode a
        // single value covers the location alone, so all its item codes fall inside the range.
        Rows.SetRange({ location }, { location });
    }
    ShowColumns();
}

void TStockCount::ShowColumns()
{
    // Works on the grid's present columns and not on the starting list, so the user's own
    // arrangement survives. Removing the location column before inserting it keeps repeated calls
    // from showing it twice.
    std::vector<GridColumn> columns = STGrid->Columns();
    std::erase_if(columns, [](const GridColumn& column) {
        return column.fieldName.compare(QLatin1String("location"), Qt::CaseInsensitive) == 0;
    });
    if (ViewAll->isChecked())
        columns.insert(columns.begin(), GridColumn::Parse(locationColumn));
    STGrid->SetColumns(columns);
}

void TStockCount::TitleClick(const QString& fieldName)
{
    // An empty order means that the column offers no sorting, and the click then changes nothing.
    const QString order = inventory::StockCountOrder(fieldName);
    if (order.isEmpty())
        return;
    Rows.CheckBrowseMode();
    // Read before the index changes, since the range belongs to the index it was set on. It is
    // then set again for the new order, with the location now in the box; without a range all
    // locations stay in view.
    const bool ranged = Rows.HasRange();
    Rows.SetIndexFieldNames(order);
    if (ranged) {
        const QString location = LocLst->currentText().trimmed();
        Rows.SetRange({ location }, { location });
    }
}

// Serves both the stock count rules, as their callback, and the mobile import. The focus goes to
// the location box so that another location can be chosen at once.
void TStockCount::NotPrepared()
{
    dialogs().warning(inventory::NotPreparedText());
    LocLst->setFocus();
}

void TStockCount::BtnPalmCntClick()
{
    Rows.CheckBrowseMode();
    // The current row decides, so in the view of all locations the import is for the location
    // under the cursor. The text in the box counts only when no rows are shown.
    const QString location
        = Rows.IsEmpty() ? LocLst->currentText().trimmed() : fieldaccess::text(Rows, "location").trimmed();
    // Stops only a location that exists but is not prepared. An unknown one is passed on to
    // ImportMobileCounts.
    if (inventory::LocationExists(module_, location) && !inventory::LocationPrepared(module_, location)) {
        NotPrepared();
        return;
    }
    const TBookmark at = Rows.IsEmpty() ? TBookmark() : Rows.GetBookmark();
    inventory::MobileImport imported;
    {
        // Hides the gauge on any way out of the block, an exception included. It is declared
        // before the hourglass, so the cursor is restored first and the gauge goes after it. Both
        // are done before the messages below appear.
        struct GaugeScope {
            QAction* shown;
            QProgressBar* gauge;
            ~GaugeScope()
            {
                shown->setVisible(false);
                gauge->reset();
            }
        } gaugeScope { gaugeAction_, Gauge };
        HourglassCursor busy;
        Gauge->setValue(0);
        gaugeAction_->setVisible(true);
        imported = inventory::ImportMobileCounts(module_, location, [this](int done, int total) {
            Gauge->setMaximum(total);
            Gauge->setValue(done);
        });
    }
    // The import is given the module and not Rows, so the grid shows the new counts only after a
    // refresh. The bookmark was taken before the import and is checked, because its row may no
    // longer be there.
    Rows.Refresh();
    if (!at.isNull() && Rows.BookmarkValid(at))
        Rows.GotoBookmark(at);
    // The refused rows stay in the handheld file; the user must know which.
    if (!imported.refused.isEmpty())
        dialogs().warning(imported.refused.join(QLatin1Char('\n')));
    // A count given twice (on the handheld, or typed and then counted) keeps
    // the last; the user sees which it replaced.
    if (!imported.replaced.isEmpty())
        dialogs().information(imported.replaced.join(QLatin1Char('\n')));
}

void TStockCount::SpeedButton4Click()
{
    Rows.CheckBrowseMode();
    // The two parts are joined without a separator, so ReportFolder must already end in one.
    const QString menuReportFile = ReportFolder + ReportDesignName;
    if (ReportDesignName.isEmpty() || !QFile::exists(menuReportFile)) {
        dialogs().showMessage(
            QStringLiteral(
                "Report does not exist in the reports location. Please check the Report exists in ")
            + ReportFolder + QStringLiteral("."));
        return;
    }
    // The report module is created at the first print and shared afterwards. CreateReportModule
    // has to set CRPEDM, which is dereferenced right after.
    if (CRPEDM == nullptr)
        CreateReportModule(*window());
    TPrintDlg dialog(*CRPEDM, menuReportFile, this);
    RunDialog(dialog);
}

void TStockCount::FilterClick()
{
    Rows.CheckBrowseMode();
    QString field = QStringLiteral("itemcode");
    QString label = QStringLiteral("Item Code");
    // An offered entry is a field name and a label parted by a tab. The selected column replaces
    // the item code only if its name matches an entry exactly; otherwise the prompt reads "Item
    // Code starts with".
    for (const QString& offered : inventory::StockCountFilterFields())
        if (offered.section(QLatin1Char('\t'), 0, 0) == STGrid->SelectedField()) {
            field = offered.section(QLatin1Char('\t'), 0, 0);
            label = offered.section(QLatin1Char('\t'), 1);
        }
    const QString text = dialogs().inputBox(
        QStringLiteral("Filter Records"), label + QStringLiteral(" starts with"), filterText_);
    // Kept so that the next prompt starts with this text, even when another column is selected by
    // then.
    filterText_ = text;
    // The old filter is switched off before the new one is looked at, so an empty filter can
    // simply return and the rows of the range show again.
    Rows.SetFiltered(false);
    const QString filter = inventory::StockCountFilter(field, text);
    if (filter.isEmpty())
        return;
    Rows.SetFilterOptions(foCaseInsensitive);
    Rows.SetFilter(filter);
    Rows.SetFiltered(true);
}

bool TStockCount::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // The cast is valid because other event types have already returned. Returning true below
    // stops the key from reaching the control as well.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_F4 && watched == LocLst) {
        LocLst->showPopup();
        return true;
    }
    if (key == Qt::Key_F1 && watched == &STGrid->View()) {
        const QString field = STGrid->SelectedField();
        // The two columns that can be typed in have help topics of their own; any other column
        // opens the topic of the window.
        ShowHelpContext(field == QLatin1String("stocktakecount") ? 2434
                : field == QLatin1String("adjustedunitrate")     ? 2435
                                                                 : StockCountHelp);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TStockCount::closeEvent(QCloseEvent* event)
{
    // The row being edited is settled here, while Rows is still open and before the window is
    // deleted. No result is consulted before the event is accepted.
    guarded([this] { Rows.CheckBrowseMode(); });
    event->accept();
}
