/*
 * Shows return authorizations read-only, as a tree beside four grids for headers, lines, receipts
 * and invoices. The constructor links the line table to the current header, binds the grids and
 * opens the tables, then prepares the columns and fills the tree. Selecting a tree node moves the
 * header table or sets a key range on receipts or invoices, and turns to the matching page.
 * Search, filter, title clicks and typed keys all work on the one header table, whose current
 * record decides which lines are shown.
 */
#include "returns/forms/URAInquiry.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/LineColumnSwitches.h"
#include "data/GridCaptions.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridHelpers.h"
#include "data/host/KQGlobals.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/IncrementalSearch.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ToolBar.h"
#include "returns/RAInquiryTree.h"
#include "returns/RAReturnTypes.h"

namespace {

// The widest the RA tree opens; a longer node scrolls.
constexpr int maxTreeWidth = 360;

// The data each tree node carries: its key, from which NodeSelected builds its lookups, its kind
// stored as an int, and whether its children have been read.
constexpr int keyRole = Qt::UserRole;
constexpr int kindRole = Qt::UserRole + 1;
constexpr int filledRole = Qt::UserRole + 2;

const QString registryPath = QStringLiteral("Software\\Quorvel\\PO");

// Columns of host modules the company lacks, by the flag that withdraws them.
void HideMissing(TDataSet& table, const std::vector<std::pair<const char*, bool>>& fields)
{
    for (const auto& [name, shown] : fields)
        if (TField* field = table.FindField(QLatin1String(name)); field && !shown) {
            // Visibility and tag are both cleared because ResetLineColumns accepts a field that
            // has either one. Clearing only one would let the column of a missing module back into
            // the default layout.
            field->SetVisible(false);
            field->SetTag(0);
        }
}

void Caption(TDataSet& table, const char* field, const QString& caption)
{
    // A field the table lacks is passed over, so a caption list may name more columns than a table
    // has.
    if (TField* f = table.FindField(QLatin1String(field)))
        f->SetDisplayLabel(caption);
}

}

TRAInquiry::TRAInquiry(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RAInquiry"));
    setWindowTitle(QStringLiteral("Return Authorization Inquiry"));
    // The window deletes itself on close, so it must be created with new and nobody may keep using
    // the pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(670, 420);
    move(2, y());
    const auto table = [](TtbTable& t, const char* file, const char* index) {
        t.SetDatabase(&QZDM->KQDATA);
        t.SetTableName(QLatin1String(file));
        t.SetIndexFieldNames(QLatin1String(index));
        t.SetReadOnly(true);
    };
    table(RAHeader, "raheader", "ranumber");
    table(RADetail, "radetail", "ranumber");
    // The lines follow the header's current record through ranumber, which is also the index set
    // on RADetail above. That is why no code here sets a range on the lines.
    RADetail.SetMasterSource(&dsRAHeader);
    RADetail.SetMasterFields(QStringLiteral("ranumber"));
    // The return types are read once, when the window opens. The handler below keeps its own copy,
    // since it runs long after this local list is gone.
    const QList<RAReturnType> types = ReadReturnTypes(QZDM->KQDATA);
    RADetail.AddCalculatedField(QStringLiteral("RAType"), TFieldType::ftString, 30);
    RADetail.AddCalculatedField(QStringLiteral("ResultType"), TFieldType::ftString, 30);
    // Turns the two numeric codes of a line into names for display: racode fills RAType and
    // resultcode fills ResultType.
    RADetail.OnCalcFields = [types](TDataSet& lines) {
        lines.FieldByName(QStringLiteral("RAType"))
            .SetAsString(ReturnTypeName(types, lines.FieldByName(QStringLiteral("racode")).AsInteger()));
        lines.FieldByName(QStringLiteral("ResultType"))
            .SetAsString(ReturnTypeName(types, lines.FieldByName(QStringLiteral("resultcode")).AsInteger()));
    };
    // The order of the index fields matters: NodeSelected passes its range values in the same
    // order, receipt number before PO number here and invoice before receipt below.
    table(RecTrans, "rectrans", "recnumber;ponumber");
    table(APINTrans, "apintrans", "invoiceno;receiptno");

    auto* layout = new QVBoxLayout(this);
    auto* tools = new TToolBar(this);
    // Each button's step runs inside guarded, so the steps themselves need no error handling of
    // their own.
    const auto action = [this, tools](const QString& text, auto step) {
        QAction* a = tools->addAction(text);
        connect(a, &QAction::triggered, this, [step] { guarded(step); });
        return a;
    };
    action(QStringLiteral("Search"), [this] { SearchClick(); });
    action(QStringLiteral("Filter"), [this] { FilterClick(); });
    action(QStringLiteral("Notes"), [] {})->setShortcut(Qt::Key_F9);
    action(QStringLiteral("First"), [this] { RAHeader.First(); });
    action(QStringLiteral("Previous"), [this] { RAHeader.Prior(); });
    action(QStringLiteral("Next"), [this] { RAHeader.Next(); });
    action(QStringLiteral("Last"), [this] { RAHeader.Last(); });
    action(QStringLiteral("Help"), [] { ShowHelpContext(7101); });
    layout->addWidget(tools);

    auto* split = new QSplitter(Qt::Horizontal, this);
    Tree = new QTreeWidget(split);
    Tree->setHeaderHidden(true);
    // A node's text shows whole: the column is as wide as the widest node and
    // the tree scrolls sideways rather than cut a vendor's name.
    Tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A stretched last section overrides the resize mode. As the tree has a single column, leaving
    // this on would fit it to the view and the sideways scrolling would be lost.
    Tree->header()->setStretchLastSection(false);
    connect(Tree, &QTreeWidget::itemExpanded, this,
        [this](QTreeWidgetItem* node) { guarded([this, node] { ExpandNode(node); }); });
    connect(Tree, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* node, QTreeWidgetItem*) { guarded([this, node] { NodeSelected(node); }); });
    Pages = new QTabWidget(split);
    Pages->setTabPosition(QTabWidget::South);
    HeaderGrid = NewGrid(dsRAHeader, "rainquiryrah");
    LineGrid = NewGrid(dsRADetail, "rainquiryrad");
    ReceiptGrid = NewGrid(dsRecTrans, "rainquiryrec");
    InvoiceGrid = NewGrid(dsAPINTrans, "rainquiryapin");
    // ShowPage uses the page value directly as the tab index, so the tabs have to be added in the
    // order of the Page values.
    Pages->addTab(HeaderGrid, QStringLiteral("Return Authorizations"));
    Pages->addTab(LineGrid, QStringLiteral("RA Line Detail"));
    Pages->addTab(ReceiptGrid, QStringLiteral("Receipts"));
    Pages->addTab(InvoiceGrid, QStringLiteral("Invoices"));
    split->setStretchFactor(1, 3);
    layout->addWidget(split, 1);
    auto* finish = new QPushButton(QStringLiteral("Finish"), this);
    finish->setShortcut(Qt::Key_F3);
    connect(finish, &QPushButton::clicked, this, [this] { CloseMdiChild(*this); });
    layout->addWidget(finish, 0, Qt::AlignRight);

    HeaderGrid->TitleButtons = true;
    HeaderGrid->OnTitleButtonClick
        = [this](const QString& field) { guarded([this, field] { HeaderTitleClick(field); }); };
    PopupMenu(HeaderGrid, { { "Line Details", Lines }, { "Receipts", Receipts }, { "Invoices", Invoices } });
    PopupMenu(
        ReceiptGrid, { { "Purchase Orders", Headers }, { "Line Details", Lines }, { "Invoices", Invoices } });
    PopupMenu(
        InvoiceGrid, { { "Purchase Orders", Headers }, { "Line Details", Lines }, { "Receipts", Receipts } });
    QMenu* lineMenu = PopupMenu(LineGrid, { { "Receipts", Receipts }, { "Invoices", Invoices } });
    // Puts the reset entry above the page entries. The action inserted here is then the first one,
    // which is how the next statement finds it to connect it.
    lineMenu->insertAction(
        lineMenu->actions().value(0), new QAction(QStringLiteral("Reset Columns"), lineMenu));
    connect(lineMenu->actions().first(), &QAction::triggered, this,
        [this] { guarded([this] { ResetLineColumns(); }); });

    // Opened only now, after the master link, the calculated fields and the grids are in place.
    for (TtbTable* t : { &RAHeader, &RADetail, &RecTrans, &APINTrans })
        t->Open();
    // Until a tree node is chosen, the receipt and invoice grids are held to blank keys instead of
    // showing the whole tables. NodeSelected replaces these ranges.
    RecTrans.SetRange({ QString(), QString() }, { QString(), QString() });
    APINTrans.SetRange({ QString(), QString() }, { QString(), QString() });
    PrepareColumns();
    FillTree();
    // The tree opens wide enough for its RAs' texts (a longer one scrolls).
    const QAbstractItemView& view = *Tree;
    // The base class reference is needed because QTreeView makes sizeHintForColumn protected. The
    // width is the widest node plus both frame edges and a scroll bar, up to the limit: a hint of
    // 300 with a frame of 1 and a bar of 16 gives 318, while a hint of 400 is cut to 360.
    Tree->setMinimumWidth(std::min(view.sizeHintForColumn(0) + 2 * Tree->frameWidth()
            + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Tree),
        maxTreeWidth));
    // Without an MDI area around the parent the window stays an ordinary child widget. The stored
    // placement is restored after this, so it overrides the size and position set at the top.
    if (QMdiArea* area = MdiAreaOf(parent))
        AddMdiChild(*area, this);
    RestoreFormPlacement(*this);
    ShowPage(Headers);
}

TRAInquiry::~TRAInquiry()
{
    // The placement is saved while the widget still exists. The guard is there because an
    // exception must not leave a destructor.
    guarded([this] { SaveFormPlacement(*this); });
}

// Builds one read-only grid. The layout key must differ for each grid, since it names the place
// where that grid's columns are stored, and it has to be set before PrepareColumns calls
// LoadLayout.
TDBGrid* TRAInquiry::NewGrid(TDataSource& source, const char* layoutKey)
{
    auto* grid = new TDBGrid(this);
    grid->SetDataSource(&source);
    grid->SetReadOnly(true);
    grid->SetLayoutKey(registryPath, QLatin1String(layoutKey));
    grid->SetCellColors([](const QString& field, const GridRow& row, QColor& text, QColor& background) {
        // The comparison with ERROR is exact, so other spellings or padded values keep the normal
        // color. It applies to the listed code columns only.
        const QString value = row.Value(field).toString();
        for (const char* column :
            { "job", "equipment", "equipcostcode", "costcode", "account", "glaccount", "taxgroup" })
            if (field == QLatin1String(column) && value == QLatin1String("ERROR"))
                text = Qt::red;
        if (field == QLatin1String("job") && value.trimmed().isEmpty())
            text = background;
    });
    return grid;
}

// Builds a grid's menu from captions and the pages they open. The common grid entries are added
// when the menu is about to show, so they are not there yet when the constructor inserts the reset
// entry.
QMenu* TRAInquiry::PopupMenu(TDBGrid* grid, const std::vector<std::pair<const char*, Page>>& items)
{
    auto* menu = new QMenu(grid);
    for (const auto& [caption, page] : items)
        menu->addAction(QLatin1String(caption), this, [this, page] { ShowPage(page); });
    connect(menu, &QMenu::aboutToShow, menu, [menu] { guarded([menu] { AddGridPopupItems(*menu); }); });
    grid->SetPopupMenu(menu);
    return menu;
}

// Settles the columns in steps that build on each other: hide what the company does not use, set
// the standard captions, let the host and then the company's own names replace them, and only then
// load or build the layouts.
void TRAInquiry::PrepareColumns()
{
    const bool jc = JCPresent;
    const bool eq = EQPresent;
    // Extras and categories depend on two flags each. Without job cost, extra, job, costcode and
    // category all disappear; with job cost but no standard categories, only category does.
    for (TDataSet* t : { static_cast<TDataSet*>(&RADetail), static_cast<TDataSet*>(&RecTrans),
             static_cast<TDataSet*>(&APINTrans) })
        HideMissing(*t,
            { { "extra", ExtrasInUse && jc }, { "job", jc }, { "costcode", jc },
                { "category", jc && StdCategoriesExist }, { "equipment", eq }, { "equipcostcode", eq },
                { "taxgroup", TaxInUse() }, { "tax", TaxInUse() }, { "taxamount", TaxInUse() },
                { "credtax", TaxInUse() } });
    HideMissing(RAHeader, { { "taxgroup", TaxInUse() }, { "taxamt", TaxInUse() }, { "rectaxamt", TaxInUse() } });
    const std::pair<const char*, const char*> headerCaptions[] = { { "ranumber", "RA Number^" },
        { "vendor", "Vendor" }, { "vendorname", "Name" }, { "vadd1", "Vendor Address 1" },
        { "vadd2", "Vendor Address 2" }, { "vadd3", "Vendor Address 3" }, { "vaddstate", "Vendor State" },
        { "vaddzip", "Vendor Zip/Post Code" }, { "vendorref", "Vendor Reference" },
        { "requestedby", "Requested By" }, { "radate", "RA Date" }, { "returndate", "Return Date" },
        { "job", "Job" }, { "jobadd1", "Job Address 1" }, { "jobadd2", "Job Address 2" },
        { "jobadd3", "Job Address 3" }, { "jobaddstate", "Job State" }, { "jobaddzip", "Job Zip/Post Code" },
        { "desc", "Description" }, { "status", "Status Code" }, { "taxgroup", "Tax Group" },
        { "amount", "Amount" }, { "taxamt", "Tax Amount" }, { "recamt", "Receipt Amount" },
        { "rectaxamt", "Receipt Tax Amt" }, { "shipvia", "Ship Via" }, { "raterms", "RA Terms" },
        { "fob", "FOB" }, { "rhuser1", "User 1" }, { "rhuser2", "User 2" }, { "rhuser3", "User 3" },
        { "rhuser4", "User 4" }, { "vphone", "Vendor Phone" }, { "vfax", "Vendor Fax" },
        { "vemail", "Vendor email" }, { "operator", "Operator" }, { "datestamp", "Date Stamp" },
        { "rahnote", "Note" } };
    for (const auto& [field, caption] : headerCaptions)
        Caption(RAHeader, field, caption);
    const std::pair<const char*, const char*> lineCaptions[] = { { "description", "Description" },
        { "itemcode", "Item Code" }, { "quantity", "Quantity" }, { "uom", "UOM" }, { "rate", "Rate" },
        { "conversion", "Conversion" }, { "amount", "Amount" }, { "taxgroup", "Tax Group" },
        { "taxamount", "Tax Amount" }, { "location", "Location" }, { "account", "Account" },
        { "credqty", "Credit Quantity" }, { "creduom", "Cred UOM" }, { "credrate", "Credit Rate" },
        { "credamount", "Credit Amount" }, { "credtax", "Credit Tax" }, { "ResultType", "Result Code" },
        { "rduser1", "User 1" }, { "rduser2", "User 2" }, { "rduser3", "User 3" }, { "rduser4", "User 4" },
        { "complete", "Complete" }, { "RAType", "RA Code" }, { "ponumber", "PO Number" },
        { "operator", "Operator" }, { "datestamp", "Date Stamp" }, { "completedtt", "completed" } };
    for (const auto& [field, caption] : lineCaptions)
        Caption(RADetail, field, caption);
    const std::pair<const char*, const char*> receiptCaptions[] = { { "valuereceived", "Val Received^" },
        { "qtyreceived", "Qty Received" }, { "itemcode", "Item Code" }, { "recnumber", "Receipt No" },
        { "ponumber", "PO Number" }, { "poline", "PO Line No" }, { "origpoqty", "Original PO Qty" },
        { "origpovalue", "Original PO Value" }, { "complete", "Complete" }, { "prorateamount", "Addon Amount" },
        { "confirmedqty", "Confirmed Qty" }, { "confirmedrate", "Confirmed Rate" },
        { "confirmedvalue", "Confirmed Value" }, { "confirmed", "Confirmed" }, { "taxgroup", "Tax Group" },
        { "taxrate", "Tax Rate" }, { "taxamount", "Tax" }, { "retentioncode", "Retainage Code" },
        { "retentionamt", "Retainage Amount" }, { "recuom", "Receipt UOM" },
        { "reccondition", "Receipt Condition" }, { "altsupprorate", "Add Vendor Addon" },
        { "location", "Location" }, { "ictranid", "IC  Transaction ID" }, { "s1", "User Field 1" },
        { "s2", "User Field 2" }, { "f1", "User Field 3" }, { "f2", "User Field 4" },
        { "approvalid", "Approval ID" }, { "notes", "Notes" } };
    for (const auto& [field, caption] : receiptCaptions)
        Caption(RecTrans, field, caption);
    const std::pair<const char*, const char*> invoiceCaptions[] = { { "valuereceived", "Value Received^" },
        { "qtyreceived", "Qty Received" }, { "itemcode", "Item Code" }, { "prorateamount", "Prorate Amount" },
        { "supplier", "Vendor" }, { "taxgroup", "Tax Group" }, { "tax", "Tax" }, { "invoicelineno", "Invoice" },
        { "invoiceno", "Invoice No" }, { "receiptno", "Receipt No" }, { "ponumber", "PO Number" } };
    for (const auto& [field, caption] : invoiceCaptions)
        Caption(APINTrans, field, caption);
    // The code columns as the host names, sizes and masks them; the item
    // and the user fields as the company names them.
    for (TDataSet* t : { static_cast<TDataSet*>(&RAHeader), static_cast<TDataSet*>(&RADetail),
             static_cast<TDataSet*>(&RecTrans), static_cast<TDataSet*>(&APINTrans) })
        CaptionHostCodeFields(*t);
    // Has to follow the host's captions, so that the company's own names have the last word, and
    // precede the layouts, because ResetLineColumns copies labels and widths from the fields.
    CaptionFromCustomDescriptions();
    // The built-in columns are used only when no layout could be loaded. Each entry holds field,
    // width and caption separated by tabs: the first one is the field vendor, 10 wide, titled
    // Vendor.
    if (!HeaderGrid->LoadLayout())
        HeaderGrid->SetSelected(
            { QStringLiteral("vendor\t10\tVendor"), QStringLiteral("vendorname\t30\tName"),
                QStringLiteral("status\t6\tStatus Code"), QStringLiteral("radate\t10\tRA Date"),
                QStringLiteral("amount\t12\tAmount"), QStringLiteral("ranumber\t12\tRA Number^") });
    if (!LineGrid->LoadLayout())
        ResetLineColumns();
    if (!ReceiptGrid->LoadLayout())
        ReceiptGrid->SetSelected({ QStringLiteral("valuereceived\t12\tVal Received^"),
            QStringLiteral("qtyreceived\t10\tQty Received"), QStringLiteral("itemcode\t16\tItem Code"),
            QStringLiteral("recnumber\t10\tReceipt No"), QStringLiteral("ponumber\t12\tPO Number") });
    if (!InvoiceGrid->LoadLayout())
        InvoiceGrid->SetSelected({ QStringLiteral("valuereceived\t12\tValue Received^"),
            QStringLiteral("qtyreceived\t10\tQty Received"), QStringLiteral("itemcode\t16\tItem Code"),
            QStringLiteral("invoiceno\t15\tInvoice No"), QStringLiteral("receiptno\t10\tReceipt No") });
}

void TRAInquiry::CaptionFromCustomDescriptions()
{
    const TableScope scope(QZDM->sysdesc);
    QZDM->sysdesc.First();
    // Without a description record the captions set so far stand.
    if (QZDM->sysdesc.IsEmpty())
        return;
    const auto custom
        = [](const QString& name) { return QZDM->sysdesc.FieldByName(name).AsString().trimmed(); };
    if (const QString item = custom(QStringLiteral("itemcoden")); !item.isEmpty())
        Caption(RADetail, "itemcode", item);
    // A width of zero or less counts as not set and leaves the field's own width.
    if (const int width = QZDM->sysdesc.FieldByName(QStringLiteral("itemcodes")).AsInteger(); width > 0)
        RADetail.FieldByName(QStringLiteral("itemcode")).SetDisplayWidth(width);
    // The description fields are named differently from the data fields: for n = 1, raduser1
    // captions the line field rduser1 and rahuser1 captions the header field rhuser1. A blank
    // description keeps the standard caption.
    for (int n = 1; n <= 4; ++n) {
        const QByteArray line = QStringLiteral("rduser%1").arg(n).toLatin1();
        const QByteArray header = QStringLiteral("rhuser%1").arg(n).toLatin1();
        if (const QString caption = custom(QStringLiteral("raduser%1").arg(n)); !caption.isEmpty())
            Caption(RADetail, line.constData(), caption);
        if (const QString caption = custom(QStringLiteral("rahuser%1").arg(n)); !caption.isEmpty())
            Caption(RAHeader, header.constData(), caption);
    }
}

// Removes the stored line layout and builds the default one from the company's switches. It runs
// from the grid's menu and also on opening, when no layout could be loaded.
void TRAInquiry::ResetLineColumns()
{
    TRegistry().DeleteKey(LineGrid->LayoutKey());
    QStringList columns;
    const auto add = [this, &columns](const char* field, int width) {
        const TField* f = RADetail.FindField(QLatin1String(field));
        // Leaves out fields the table lacks and those HideMissing withdrew, which have neither a
        // tag nor visibility. The label is taken from the field, so the company's captions carry
        // over.
        if (f != nullptr && (f->Tag() != 0 || f->Visible()))
            columns << QLatin1String(field) + u'\t' + QString::number(width) + u'\t' + f->DisplayLabel();
    };
    const LineColumnSwitches switches = ReadLineColumnSwitches(QZDM->KQDATA);
    if (switches.item)
        add("itemcode", 16);
    add("description", 30);
    add("quantity", 10);
    add("rate", 10);
    add("amount", 12);
    // The code columns take the widths the host's codes need.
    const auto addCode = [this, &add](const char* field) {
        add(field, RADetail.FieldByName(QLatin1String(field)).DisplayWidth());
    };
    // Job columns need both the line switch and the job cost module. Extra and category each have
    // a further condition, so a company with job cost but neither of them gets job and costcode
    // only.
    if (switches.job && JCPresent) {
        addCode("job");
        if (ExtrasInUse)
            addCode("extra");
        addCode("costcode");
        if (StdCategoriesExist)
            addCode("category");
    }
    if (switches.account)
        addCode("account");
    if (switches.equipment && EQPresent) {
        addCode("equipment");
        addCode("equipcostcode");
    }
    LineGrid->SetSelected(columns);
}

void TRAInquiry::ShowPage(Page page) { Pages->setCurrentIndex(page); }

// Reads the headers through a table of its own, so the walk does not move the grid's current
// record and the tree lists every RA whatever range or order the grid has.
void TRAInquiry::FillTree()
{
    Tree->clear();
    TtbTable headers(&QZDM->KQDATA);
    headers.SetTableName(QStringLiteral("raheader"));
    headers.SetIndexFieldNames(QStringLiteral("ranumber"));
    headers.SetReadOnly(true);
    headers.Open();
    for (headers.First(); !headers.Eof(); headers.Next()) {
        const RAInquiryNode node = RANode(headers.FieldByName(QStringLiteral("ranumber")).AsString(),
            headers.FieldByName(QStringLiteral("vendorname")).AsString(),
            headers.FieldByName(QStringLiteral("status")).AsInteger());
        auto* item = new QTreeWidgetItem(Tree, { node.text });
        item->setData(0, keyRole, node.key);
        item->setData(0, kindRole, int(node.kind));
        // The children are not read yet, so the expand arrow has to be forced on; without it a
        // childless node could not be opened and ExpandNode would never run for it.
        item->setChildIndicatorPolicy(
            node.expandable ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
    }
}

void TRAInquiry::ExpandNode(QTreeWidgetItem* node)
{
    // Children are read at the first expansion only. Opening the node again would otherwise add
    // the same receipts or invoices a second time.
    if (node == nullptr || node->data(0, filledRole).toBool())
        return;
    node->setData(0, filledRole, true);
    const auto kind = RAInquiryNode::Kind(node->data(0, kindRole).toInt());
    const QString key = node->data(0, keyRole).toString();
    QList<RAInquiryNode> children;
    // An RA node gets its receipts and a receipt node its invoices; any other kind stays without
    // children.
    if (kind == RAInquiryNode::Kind::RA)
        children = RAReceiptNodes(QZDM->KQDATA, key);
    else if (kind == RAInquiryNode::Kind::Receipt)
        children = RAInvoiceNodes(QZDM->KQDATA, key);
    for (const RAInquiryNode& child : children) {
        auto* item = new QTreeWidgetItem(node, { child.text });
        item->setData(0, keyRole, child.key);
        item->setData(0, kindRole, int(child.kind));
        item->setChildIndicatorPolicy(
            child.expandable ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
    }
}

// Shows the records behind a node. The node can be null, as Qt reports the current item changing
// to none, for instance when the tree is cleared.
void TRAInquiry::NodeSelected(QTreeWidgetItem* node)
{
    if (node == nullptr)
        return;
    const auto kind = RAInquiryNode::Kind(node->data(0, kindRole).toInt());
    const QString key = node->data(0, keyRole).toString();
    if (kind == RAInquiryNode::Kind::RA) {
        RAHeader.CancelRange();
        RAHeader.FindKey({ key });
        // Choosing an RA with the focus in the tree turns to its lines; a selection that changes
        // while the focus is elsewhere shows the headers.
        ShowPage(Tree->hasFocus() ? Lines : Headers);
    } else if (kind == RAInquiryNode::Kind::Receipt) {
        // Receipt nodes are only created under an RA, so the parent exists. For receipt 55 under
        // RA 1001 both ends of the range are 55 and 1001, which keeps out receipts with the same
        // number but another PO number.
        const QString ra = node->parent()->data(0, keyRole).toString();
        RecTrans.SetRange({ key, ra }, { key, ra });
        ShowPage(Receipts);
    } else {
        // The remaining kind is an invoice, which always sits under a receipt. The parent's key is
        // the second value of the range, matching the invoiceno;receiptno index.
        const QString receipt = node->parent()->data(0, keyRole).toString();
        APINTrans.SetRange({ key, receipt }, { key, receipt });
        ShowPage(Invoices);
    }
}

void TRAInquiry::HeaderTitleClick(const QString& fieldName)
{
    // An empty result means there is no index for that column; the user is told and the current
    // order stays.
    const QString index = RAHeaderSortIndex(fieldName);
    if (index.isEmpty()) {
        dialogs().showMessage(QStringLiteral("Unable to sort by this column"));
        return;
    }
    // The new order also changes what typed keys search, since TypeSearchKey takes its field from
    // the index.
    RAHeader.SetIndexFieldNames(index);
}

bool TRAInquiry::SearchHeaders(const QString& text)
{
    // Every value starts with an empty text, so without this test the search would stop at the
    // first record.
    if (text.isEmpty())
        return false;
    // Remembers the current record, because the search starts at the first one; when nothing
    // matches, the user is put back where they were.
    const TBookmark start = RAHeader.GetBookmark();
    for (RAHeader.First(); !RAHeader.Eof(); RAHeader.Next())
        for (int i = 0; i < RAHeader.FieldCount(); ++i)
            if (RAHeader.Fields(i).AsString().trimmed().startsWith(text, Qt::CaseInsensitive))
                return true;
    RAHeader.GotoBookmark(start);
    return false;
}

void TRAInquiry::SearchClick()
{
    const QString text = dialogs().inputBox(QStringLiteral("Search"), QStringLiteral("Find"), QString());
    SearchHeaders(text.trimmed());
}

void TRAInquiry::FilterClick()
{
    const QString vendor
        = dialogs().inputBox(QStringLiteral("Filter"), QStringLiteral("Vendor"), QString()).trimmed();
    // A key range, not a filter text: any character of the code selects exactly that vendor.
    if (vendor.isEmpty()) {
        // An empty answer removes the filter and returns to RA number order.
        RAHeader.SetIndexFieldNames(QStringLiteral("ranumber"));
        RAHeader.CancelRange();
        return;
    }
    // The index comes first because the range values apply to the fields of the current index. The
    // same vendor at both ends keeps just that vendor's records.
    RAHeader.SetIndexFieldNames(QStringLiteral("vendor"));
    RAHeader.SetRange({ vendor }, { vendor });
}

void TRAInquiry::TypeSearchKey(const QString& key)
{
    // The typed characters add up, so 1, 0 and 4 search for 1, then 10, then 104, until
    // keyPressEvent clears the text.
    SearchText += key;
    // Searches the first field of the current order. When no index fields are set, ranumber is
    // used.
    const QString field = RAHeader.IndexFieldNames().section(u';', 0, 0);
    SearchPartial(RAHeader, field.isEmpty() ? QStringLiteral("ranumber") : field, SearchText);
}

void TRAInquiry::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // These keys end the running search, so the next character starts a new one. They are still
    // passed on for their normal handling.
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace || key == Qt::Key_Up || key == Qt::Key_Down) {
        SearchText.clear();
        QWidget::keyPressEvent(event);
        return;
    }
    const QString text = event->text();
    // Only single letters, digits and the listed signs extend the search. Anything else, a space
    // included, goes to the base class and leaves the text typed so far unchanged.
    if (text.size() == 1 && (text[0].isLetterOrNumber() || QStringLiteral("*-./\\_").contains(text[0]))) {
        guarded([this, text] { TypeSearchKey(text); });
        return;
    }
    QWidget::keyPressEvent(event);
}
