/*
 * Builds and runs the order inquiry window for live or history files. The constructor opens the
 * data, makes the grids on it, gives them their columns and then fills the tree, and each of these
 * steps uses what the earlier ones left. Afterwards the datasets in data_ are the shared state:
 * search, filter and title sort change the orders there and rebuild the tree, and a tree selection
 * picks the tab to show. Notes are edited through dialogs run by RunDialog, and both Finish and
 * closeEvent see to it that pending edits are posted.
 */
#include "inquiries/forms/UPOInquiry.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/GridDefaults.h"
#include "data/GridCaptions.h"
#include "data/LineColumnSwitches.h"
#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/OrderLineNotes.h"
#include "data/forms/UAttachments.h"
#include "data/DocumentTreeTexts.h"
#include "data/host/KQGlobals.h"
#include "inquiries/InquiryColumns.h"
#include "inquiries/InquirySearch.h"
#include "inquiries/OrderInquiryTree.h"
#include "inquiries/forms/InquiryGrids.h"
#include "inquiries/forms/UFieldValueDialog.h"
#include "inquiries/forms/UPOInqNoteSelect.h"
#include "inquiries/forms/USearchDlg.h"
#include "orders/forms/OrderHeaderNote.h"
#include "orders/POCardData.h"
#include "orders/forms/UPODetail.h"
#include "platform/settings/Registry.h"
#include "platform/ui/GridLayoutStore.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBTreeView.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/MemoDialog.h"
#include "platform/ui/ToolBar.h"

namespace {

// The orders' sort mark ("^" after a title) on the columns the orders are
// sorted by, in the grid and in the fields' labels a layout is rebuilt from.
void markSortColumn(TDBGrid& grid, const QString& sortField)
{
    const QChar mark(u'^');
    const auto marked = [&](QString title, const QString& field) {
        // Old marks come off first, so repeated calls never pile them up: "Job^" becomes "Job",
        // and gets one mark back only if the orders are still sorted by that column. A caption
        // that really ended in the mark would lose it.
        while (title.endsWith(mark))
            title.chop(1);
        // The comparison goes through OrderSortField rather than the field's own name, so a column
        // whose sort field differs from it is still marked.
        return OrderSortField(field) == sortField ? title + mark : title;
    };
    std::vector<GridColumn> columns = grid.Columns();
    for (GridColumn& column : columns)
        column.title = marked(column.title, column.fieldName);
    if (TDataSet* orders = grid.DataSet())
        for (int i = 0; i < orders->FieldCount(); ++i) {
            // The labels must change along with the grid's columns, or a layout rebuilt from the
            // fields would bring back the mark of an earlier sort.
            TField& field = orders->Fields(i);
            field.SetDisplayLabel(marked(field.DisplayLabel(), field.FieldName()));
        }
    grid.SetColumns(std::move(columns));
}

const QStringList orderTaxFields
    = { QStringLiteral("taxtotal"), QStringLiteral("revtaxtotal"), QStringLiteral("TotalIncTax") };
const QStringList lineTaxFields
    = { QStringLiteral("taxgroup"), QStringLiteral("taxamount"), QStringLiteral("revtaxamount"), QStringLiteral("tax") };
const QStringList changeTaxFields = { QStringLiteral("taxtotal"), QStringLiteral("COTotal") };

// HeaderNote passes 32000 for a live order and 2047 for one in history. ChangeOrderNote uses its
// own limit of 2047 for both.
constexpr int headerNoteLength = 32000;
constexpr int historyNoteLength = 2047;

}

TPOInquiry::TPOInquiry(QWidget* parent)
    : TPOInquiry(OrderFiles::Live, parent)
{
}

// The differences between the two windows are taken from files here, because a virtual call made
// during construction would not yet reach the history class's overrides.
TPOInquiry::TPOInquiry(OrderFiles files, QWidget* parent)
    : QWidget(parent)
    , RunDialog([](QDialog& dialog) { return dialog.exec(); })
    , data_(QZDM->KQDATA, files)
{
    const bool history = files == OrderFiles::History;
    setObjectName(history ? QStringLiteral("POHistInquiry") : QStringLiteral("POInquiry"));
    setWindowTitle(history ? QStringLiteral("Order History Inquiry") : QStringLiteral("Order Inquiry"));
    // Closing deletes the window, so it has to be created with new, and nothing may use a pointer
    // to it after the close. The destructor then saves the placement.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(670, 420);
    move(2, y());

    auto* layout = new QVBoxLayout(this);
    auto* tools = new TToolBar(this);
    const auto action = [this, tools](const QString& text, const QString& hint, auto step) {
        QAction* a = tools->addAction(text);
        a->setToolTip(hint);
        // The step is copied into the connection, since the local lambda is gone by the time the
        // button is clicked.
        connect(a, &QAction::triggered, this, [step] { guarded(step); });
        return a;
    };
    // SearchClick is virtual and runs only on the click, when the object is complete, so the
    // history window gets its locate dialog from this same button.
    action(QStringLiteral("Search"), QStringLiteral("Search for Record"), [this] { SearchClick(); });
    action(QStringLiteral("Filter"), QStringLiteral("Filter Records"), [this] { FilterClick(); });
    action(QStringLiteral("Notes"), QStringLiteral("Notes"), [this] { NotesClick(); });
    action(QStringLiteral("First"), history ? QStringLiteral("Go to the First Record") : QStringLiteral("First"),
        [this] { data_.poh.First(); });
    action(QStringLiteral("Prior"), history ? QStringLiteral("Previous Record") : QStringLiteral("Prior"),
        [this] { data_.poh.Prior(); });
    action(QStringLiteral("Next"), history ? QStringLiteral("Next Record") : QStringLiteral("Next"),
        [this] { data_.poh.Next(); });
    action(QStringLiteral("Last"), history ? QStringLiteral("Go to the Last Record") : QStringLiteral("Last"),
        [this] { data_.poh.Last(); });
    action(QStringLiteral("Help"), QStringLiteral("Help"), [history] { ShowHelpContext(history ? 1715 : 1700); });
    layout->addWidget(tools);

    TV1 = new TDBTreeView(this);
    TV1->setIndentation(19);
    Tabset1 = new QTabWidget(this);
    Tabset1->setTabPosition(QTabWidget::South);
    KeyPreview* keys = AddTreeAndGrids(*this, *layout, TV1, Tabset1, [this] { FinishClick(); });
    keys->bind(Qt::Key_F9, [this] { guarded([this] { NotesClick(); }); });

    // Keep this order. PrepareColumns looks up fields in the datasets and uses the grid pointers
    // set by CreateGrids, and ShowTab at the end needs the pages that CreateGrids adds.
    data_.Open();
    CreateGrids();
    PrepareColumns();
    CreateTree();
    if (QMdiArea* area = MdiAreaOf(parent))
        AddMdiChild(*area, this);
    RestoreFormPlacement(*this);
    // Comes last so that the window starts on the orders, even if a selection made while the tree
    // was filled has switched the tab.
    ShowTab(Orders);
}

TPOInquiry::~TPOInquiry()
{
    // An exception that leaves a destructor ends the program, so a failed save must stay inside
    // the guarded step.
    guarded([this] { SaveFormPlacement(*this); });
}

void TPOInquiry::CreateGrids()
{
    const bool history = data_.Files() == OrderFiles::History;
    // Both inquiries share one line layout; the history's orders keep their own.
    pohgrid = NewInquiryGrid(
        this, data_.dspoh, history ? QStringLiteral("POHistInquirypohgrid") : QStringLiteral("POInquirypohgrid"));
    // These names identify the saved layouts, odd spelling included. Renaming a grid would lose
    // the columns users have arranged, and the first-use test in PrepareColumns looks for the live
    // order grid's name.
    podgrid = NewInquiryGrid(this, data_.dspod, QStringLiteral("POInquiryPODgrid"));
    COGrid = NewInquiryGrid(this, data_.dsPOVar, QStringLiteral("POInquiryCOGrid"));
    povardetgrid = NewInquiryGrid(this, data_.dspovd, QStringLiteral("poinquirypovdgrid"));
    RecGrid = NewInquiryGrid(this, data_.dsrectrans, QStringLiteral("POInquirywwDBGrid2"));
    APINGrid = NewInquiryGrid(this, data_.dsapintrans, QStringLiteral("POInquirywwDBGrid4"));
    auto* changeOrders = new QSplitter(Qt::Vertical, this);
    changeOrders->addWidget(COGrid);
    changeOrders->addWidget(povardetgrid);
    // The pages must be added in the order of the Tab enum, because ShowTab and CurrentTab convert
    // straight between the enum and the page index. The third page is ChangeOrders = 2 and holds
    // two grids, the change orders above their lines.
    Tabset1->addTab(pohgrid, QStringLiteral("Orders"));
    Tabset1->addTab(podgrid, QStringLiteral("Line Detail"));
    Tabset1->addTab(changeOrders, ChangeOrderTabCaption(ChangeOrderTerm));
    Tabset1->addTab(RecGrid, QStringLiteral("Receipts"));
    Tabset1->addTab(APINGrid, QStringLiteral("Invoices"));

    for (TDBGrid* grid : { pohgrid, podgrid }) {
        grid->TitleButtons = true;
        grid->OnTitleButtonClick = [this](const QString& field) { guarded([this, field] { TitleClick(field); }); };
    }
    // History offers no order card: the card edits live orders only.
    if (!history) {
        pohgrid->OnDblClick = [this] { guarded([this] { OrderDoubleClick(); }); };
        // The Notes flag is drawn as a picture: 1 gives the file icon, and any other value, such
        // as 0 or an empty one, gives an empty cell.
        podgrid->SetColumnPicture(QStringLiteral("Notes"), [this](const GridRow& row) {
            return row.Value(QStringLiteral("Notes")).toInt() == 1 ? style()->standardIcon(QStyle::SP_FileIcon)
                                                                   : QIcon();
        });
    }
    for (TDBGrid* grid : { podgrid, RecGrid, APINGrid })
        SetCodeCellColors(*grid, grid != podgrid);
    podgrid->SetColumnPicture(QStringLiteral("Attachments"), [](const GridRow&) { return QIcon(); });
    // Makes the menu step that shows a given tab. The tab is captured by value, as the step runs
    // long after CreateGrids has returned.
    const auto tab = [this](Tab t) { return [this, t] { ShowTab(t); }; };
    InquiryPopup(*pohgrid,
        { { QStringLiteral("Line Details"), tab(LineDetail) }, { QStringLiteral("Change Orders"), tab(ChangeOrders) },
            { QStringLiteral("Receipts"), tab(Receipts) }, { QStringLiteral("Invoices"), tab(Invoices) } });
    InquiryPopup(*podgrid,
        { { QStringLiteral("Purchase Orders"), [] {} }, { QStringLiteral("Change Orders"), tab(ChangeOrders) },
            { QStringLiteral("Receipts"), tab(Receipts) }, { QStringLiteral("Invoices"), tab(Invoices) },
            { QStringLiteral("Reset Columns"), [this] { ResetColumnsClick(); } } });
    InquiryPopup(*COGrid,
        { { QStringLiteral("Purchase Orders"), tab(Orders) }, { QStringLiteral("Line Details"), tab(LineDetail) },
            { QStringLiteral("Receipts"), tab(Receipts) }, { QStringLiteral("Invoices"), tab(Invoices) } });
    InquiryPopup(*RecGrid,
        { { QStringLiteral("Purchase Orders"), tab(Orders) }, { QStringLiteral("Line Details"), tab(LineDetail) },
            { QStringLiteral("Change Orders"), tab(ChangeOrders) }, { QStringLiteral("Invoices"), tab(Invoices) } });
    InquiryPopup(*APINGrid,
        { { QStringLiteral("Purchase Orders"), tab(Orders) }, { QStringLiteral("Line Details"), tab(LineDetail) },
            { QStringLiteral("Change Orders"), tab(ChangeOrders) }, { QStringLiteral("Receipts"), tab(Receipts) } });
    InquiryPopup(*povardetgrid, {});
    // Keys typed in the order grid go through eventFilter, as those of the tree do once CreateTree
    // has run, so the incremental search works from both.
    pohgrid->View().installEventFilter(this);
}

void TPOInquiry::PrepareColumns()
{
    const OrderFiles files = data_.Files();
    DescribeColumns(data_.poh, OrderColumns(files));
    DescribeColumns(data_.pod, OrderLineColumns(files));
    DescribeColumns(data_.POVar, ChangeOrderColumns());
    DescribeColumns(data_.povd, ChangeOrderLineColumns());
    DescribeColumns(data_.rectrans, ReceiptLineColumns());
    DescribeColumns(data_.apintrans, InvoiceLineColumns(files));
    WithdrawHostColumns(data_.poh, orderTaxFields, false);
    WithdrawHostColumns(data_.POVar, changeTaxFields, false);
    // The casts give the tables one pointer type, which the braced list needs for its element type
    // to be deduced.
    for (TDataSet* lines : { static_cast<TDataSet*>(&data_.pod), static_cast<TDataSet*>(&data_.rectrans),
             static_cast<TDataSet*>(&data_.apintrans) }) {
        WithdrawHostColumns(*lines, lineTaxFields);
        SetLineEditMasks(*lines);
    }
    // FindField gives null when the orders have no such field, so a missing job column is passed
    // over instead of stopping the window.
    if (TField* job = data_.poh.FindField(QStringLiteral("job")))
        job->SetEditMask(CodeMasks.JobEditMask);
    // Live notes and descriptions keep rich text: the grids show its plain
    // text. History's are shown as stored.
    if (files == OrderFiles::Live) {
        pohgrid->Model().SetRichTextColumn(QStringLiteral("pohnote"), true);
        podgrid->Model().SetRichTextColumn(QStringLiteral("description"), true);
        COGrid->Model().SetRichTextColumn(QStringLiteral("povarnote"), true);
    }
    // The first use is the order inquiry's, whichever inquiry opens first:
    // after it, history's order grid starts with its first column only.
    const bool firstStart
        = !TRegistry().KeyExists(GridLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("POInquirypohgrid")));
    // On a first start all six grids get their preset columns. Later each grid loads its own
    // layout, and one for which LoadLayout returns false falls back to a single column, the first
    // field of its dataset.
    if (firstStart)
        FirstUseColumns();
    else
        for (TDBGrid* grid : { pohgrid, podgrid, COGrid, povardetgrid, RecGrid, APINGrid })
            if (!grid->LoadLayout())
                grid->SetSelected(ColumnLines(*grid->DataSet(), { grid->DataSet()->Fields(0).FieldName() }));
    // Without a saved layout the line grid has just been cut to one column, so it gets the
    // company's columns here, and saving them lets the next opening load them. A first start needs
    // no such step, as FirstUseColumns calls LineFirstUseColumns itself.
    if (!firstStart && !TRegistry().KeyExists(podgrid->LayoutKey())) {
        LineFirstUseColumns();
        podgrid->SaveLayout();
    }
}

void TPOInquiry::FirstUseColumns()
{
    pohgrid->SetSelected(ColumnLines(data_.poh,
        { QStringLiteral("ponumber"), QStringLiteral("job"), QStringLiteral("supplier"), QStringLiteral("supname"),
            QStringLiteral("postatus"), QStringLiteral("Status"), QStringLiteral("podate"),
            QStringLiteral("porevisedamt") }));
    COGrid->SetSelected(ColumnLines(data_.POVar,
        { QStringLiteral("povarno"), QStringLiteral("ponumber"), QStringLiteral("povardate"),
            QStringLiteral("povaramount"), QStringLiteral("vardesc") }));
    povardetgrid->SetSelected(ColumnLines(data_.povd, { QStringLiteral("extendedvalue") }));
    // Receipt and invoice lines share these columns. Both put valuereceived in front, and only the
    // receipts add glaccount at the end.
    const QStringList received = { QStringLiteral("itemcode"), QStringLiteral("qtyreceived"), QStringLiteral("job"),
        QStringLiteral("extra"), QStringLiteral("costcode"), QStringLiteral("category") };
    RecGrid->SetSelected(
        ColumnLines(data_.rectrans, QStringList { QStringLiteral("valuereceived") } + received + QStringList { QStringLiteral("glaccount") }));
    APINGrid->SetSelected(ColumnLines(data_.apintrans, QStringList { QStringLiteral("valuereceived") } + received));
    LineFirstUseColumns();
    // In the live window, saving pohgrid also writes the key that PrepareColumns tests, so the
    // next opening loads the layouts instead of presetting them again.
    for (TDBGrid* grid : { pohgrid, podgrid, COGrid, povardetgrid, RecGrid, APINGrid })
        grid->SaveLayout();
}

void TPOInquiry::LineFirstUseColumns()
{
    // The company's line columns, as order entry's switches choose them.
    QStringList lines = { QStringLiteral("revextendedvalue") };
    // Columns appear in the order they are appended. With only item and account switched on, the
    // grid shows revextendedvalue, itemcode, description, origqtyordered, unitrate,
    // origextendedvalue, Notes and glaccount.
    const LineColumnSwitches switches = ReadLineColumnSwitches(QZDM->KQDATA);
    if (switches.item)
        lines << QStringLiteral("itemcode");
    lines << QStringLiteral("description") << QStringLiteral("origqtyordered") << QStringLiteral("unitrate")
          << QStringLiteral("origextendedvalue") << QStringLiteral("Notes");
    if (switches.job)
        lines << QStringLiteral("job") << QStringLiteral("extra") << QStringLiteral("costcode")
              << QStringLiteral("category");
    if (switches.account)
        lines << QStringLiteral("glaccount");
    if (switches.retainage)
        lines << QStringLiteral("retentioncode");
    if (switches.deliveryDate)
        lines << QStringLiteral("deliverydate");
    if (switches.equipment)
        lines << QStringLiteral("equipment") << QStringLiteral("equipcostcode");
    podgrid->SetSelected(ColumnLines(data_.pod, lines));
}

void TPOInquiry::CreateTree()
{
    TV1->Images = InquiryTreeImages();
    const bool history = data_.Files() == OrderFiles::History;
    TV1->OnCalcNodeAttributes = [history](TreeNodeAttributes& node) {
        const GridRow& row = node.values;
        const auto text = [&row](const char* field) { return row.Text(QLatin1String(field)); };
        // A node is drawn from its own row alone. Whether it can be expanded is judged by the
        // order's postatus or the receipt's type, without reading the level below. Invoices are
        // the last level and leave hasChildren untouched.
        if (node.level == 0) {
            node.text = history ? HistoryOrderNodeText(text("ponumber"), text("supname"))
                                : OrderNodeText(text("ponumber"), text("supname"), text("podate"));
            node.imageIndex = 0;
            node.hasChildren = OrderNodeHasReceipts(row.Value(QStringLiteral("postatus")).toInt());
        } else if (node.level == 1) {
            node.text = ReceiptNodeText(text("recnumber"), text("DeliveryInvoiceId"));
            node.imageIndex = 1;
            node.hasChildren = ReceiptNodeHasInvoices(row.Value(QStringLiteral("type")).toInt());
        } else {
            node.text = InvoiceNodeText(text("invoiceno"));
            node.imageIndex = 2;
        }
    };
    TV1->OnChange = [this](int level) { guarded([this, level] { TreeChange(level); }); };
    // Set after the handlers, so that nodes made from here on already get their texts and icons.
    // The lower levels read dsrecdet and dsapidet, one node for a receipt or invoice, while the
    // grids show the lines from dsrectrans and dsapintrans.
    TV1->SetLevels({ { &data_.dspoh, { QStringLiteral("ponumber") } },
        { &data_.dsrecdet, { QStringLiteral("recnumber") } }, { &data_.dsapidet, { QStringLiteral("invoiceno") } } });
    TV1->installEventFilter(this);
}

void TPOInquiry::ShowTab(Tab tab) { Tabset1->setCurrentIndex(tab); }

TPOInquiry::Tab TPOInquiry::CurrentTab() const { return Tab(Tabset1->currentIndex()); }

void TPOInquiry::TreeChange(int level)
{
    // Focus tells who moved the order. A selection made in the tree itself opens the order's
    // lines, while a move that came from elsewhere, such as scrolling the order grid, keeps the
    // orders in front.
    if (level == 0)
        ShowTab(TV1->hasFocus() ? LineDetail : Orders);
    else
        ShowTab(level == 1 ? Receipts : Invoices);
}

void TPOInquiry::TitleClick(const QString& fieldName)
{
    // When SortByTitle returns false, the mark and the tree stay as they are. Otherwise the tree
    // is rebuilt, since its top nodes follow the sequence of the orders.
    if (!data_.SortByTitle(fieldName))
        return;
    markSortColumn(*pohgrid, OrderSortField(fieldName));
    TV1->Rebuild();
}

void TPOInquiry::SearchClick()
{
    TSearchDlg search(QZDM->KQDATA, this);
    if (RunDialog(search) != QDialog::Accepted)
        return;
    // The window takes no input while the order is looked up. The scope guard enables it again on
    // every way out, including an exception from GoToOrder or Rebuild.
    setEnabled(false);
    const auto enableAgain = qScopeGuard([this] { setEnabled(true); });
    data_.GoToOrder(SearchPONumber);
    TV1->Rebuild();
}

void TPOInquiry::FilterClick()
{
    QStringList fields;
    // Fields the orders lack are left out of the choice. Each entry is the field name, a tab and
    // the label shown to the user, so the filter works with the name whatever the caption says.
    for (const QString& name : { QStringLiteral("ponumber"), QStringLiteral("supplier"), QStringLiteral("supname"),
             QStringLiteral("job"), QStringLiteral("requisitionno"), QStringLiteral("podesc") })
        if (const TField* field = data_.poh.FindField(name))
            fields << name + u'\t' + field->DisplayLabel();
    TFieldValueDialog filter(QStringLiteral("Filter Records"), fields, QStringLiteral("job"), this);
    if (RunDialog(filter) != QDialog::Accepted)
        return;
    data_.FilterOrders(filter.Field(), filter.Value());
    TV1->Rebuild();
}

bool TPOInquiry::TypeSearchKey(QChar key) { return data_.TypeSearchKey(key); }

void TPOInquiry::NotesClick()
{
    TPOInqNoteSelect select(this);
    if (RunDialog(select) != QDialog::Accepted)
        return;
    switch (select.NoteIndex()) {
    case TPOInqNoteSelect::OrderHeaderNote:
        HeaderNote();
        break;
    case TPOInqNoteSelect::OrderLineNote:
        LineNote();
        break;
    case TPOInqNoteSelect::ChangeOrderNote:
        ChangeOrderNote();
        break;
    case TPOInqNoteSelect::ChangeOrderLineNote:
        ChangeOrderLineNote();
        break;
    // An index outside the four entries opens nothing.
    default:
        break;
    }
}

bool TPOInquiry::History() const { return data_.Files() == OrderFiles::History; }

// History keeps its notes as typed: always the plain dialog, within the
// history note's length.
void TPOInquiry::HeaderNote()
{
    EditOrderHeaderNote(this, data_.poh,
        { QStringLiteral("Order Note (F2 to Close)"), QStringLiteral("Order Note"),
            History() ? historyNoteLength : headerNoteLength, false, History() },
        RunDialog);
}

// History lines keep no notes flag to set.
void TPOInquiry::LineNote()
{
    if (History())
        ShowNotesAndFiles(data_.pod, data_.podetnt, data_.podtatch, QStringLiteral("POLineNote"),
            QStringLiteral("Order Line Note"));
    else
        EditOrderLineNote(this, data_.dspod, RunDialog);
}

void TPOInquiry::ChangeOrderNote()
{
    TDataSet& change = data_.POVar;
    // A note needs a change order to belong to, so without a current row, or with a blank order or
    // change-order number, no dialog opens.
    if (change.IsEmpty() || change.FieldByName(QStringLiteral("ponumber")).AsString().trimmed().isEmpty()
        || change.FieldByName(QStringLiteral("povarno")).AsString().trimmed().isEmpty())
        return;
    TMemoDialog memo(QStringLiteral("Change Order Note (F2 to Close)"), UseRichText && !History(), 2047, this);
    memo.SetText(change.FieldByName(QStringLiteral("povarnote")).AsString());
    if (RunDialog(memo) != QDialog::Accepted)
        return;
    // Edit comes only after OK, so a cancelled dialog leaves the record untouched. The record
    // stays in edit state here, and PostPendingEdits writes it at the latest when the window
    // closes.
    change.Edit();
    change.FieldByName(QStringLiteral("povarnote")).SetAsString(memo.Text());
}

// History keeps no change-order line notes or files.
void TPOInquiry::ChangeOrderLineNote()
{
    if (!History())
        ShowNotesAndFiles(data_.povd, data_.povdnt, data_.povdatch, QStringLiteral("POVDNote"),
            QStringLiteral("Change Order Line Attachments"));
}

void TPOInquiry::ShowNotesAndFiles(
    const TDataSet& line, TtbTable& notes, TtbTable& files, const QString& noteField, const QString& caption)
{
    // A line number of 0 or below counts as no line, as does an empty dataset.
    if (line.IsEmpty() || line.FieldByName(QStringLiteral("polineno")).AsInteger() <= 0)
        return;
    // These sources live on the stack, which is enough only because the dialog is modal and has
    // finished when ShowAttachments returns.
    TDataSource noteSource(&notes);
    TDataSource fileSource(&files);
    ShowAttachments(this, noteSource, fileSource, noteField, caption, RunDialog);
}

void TPOInquiry::ResetColumnsClick()
{
    TRegistry().DeleteKey(podgrid->LayoutKey());
    // What names a line and whether it has notes stay whatever the company's
    // default columns say; their columns follow.
    QStringList lines = { QStringLiteral("revextendedvalue"), QStringLiteral("description") };
    // A default column is taken only if the lines have the field, its tag is above 0 and it is not
    // in the list yet. With defaults description and unitrate, the latter tagged 1, the result is
    // revextendedvalue, description, unitrate, Notes.
    for (const QString& field : GridDefaultKeys(DataFolder, EntryGrid::PODetail))
        if (const TField* f = data_.pod.FindField(field); f && f->Tag() > 0 && !lines.contains(f->FieldName()))
            lines << f->FieldName();
    lines << QStringLiteral("Notes");
    podgrid->SetSelected(ColumnLines(data_.pod, lines));
    // Saving writes the key deleted above again, so the next opening loads this reset layout
    // rather than building the first-use columns.
    podgrid->SaveLayout();
}

void TPOInquiry::OrderDoubleClick()
{
    if (data_.poh.IsEmpty())
        return;
    // Both switches are set before the card is constructed, so it can already rely on them while
    // it is being built. They keep these values afterwards, so other code that opens a card must
    // set its own.
    POCardEditable = false;
    POCardForReceipt = false;
    TPOCard card(this, data_.poh.FieldByName(QStringLiteral("ponumber")).AsString());
    RunDialog(card);
}

void TPOInquiry::FinishClick()
{
    // Posting comes first: if it throws, closedDown_ stays false and the window stays open with
    // the edit still pending. Once set, the flag tells closeEvent that this work is done.
    data_.PostPendingEdits();
    closedDown_ = true;
    CloseMdiChild(*this);
}

void TPOInquiry::closeEvent(QCloseEvent* event)
{
    // Covers closing without Finish, for instance by the window's own close button, where the
    // pending edits have not been posted yet.
    closeOnce(event, closedDown_, [this] { data_.PostPendingEdits(); });
}

bool TPOInquiry::eventFilter(QObject* watched, QEvent* event)
{
    if (FeedSearchKey(
            *event, [this] { data_.ClearSearch(); },
            [this](QChar key) {
                if (!IsListSearchKey(key))
                    return false;
                // The result is ignored on purpose of the filter: a list search key counts as
                // handled even if no order matches, so the grid or tree does not act on it too.
                // Other keys return false and go on to the base class.
                TypeSearchKey(key);
                return true;
            }))
        return true;
    return QWidget::eventFilter(watched, event);
}
