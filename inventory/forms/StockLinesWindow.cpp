/*
 * Holds one batch record and its lines open while the user edits the lines in a grid, and writes
 * the batch's totals back when the window closes. The constructor finds the batch and links the
 * lines to it but leaves them closed, so that a subclass can attach its rules before it calls
 * OpenLines, which opens them and builds the grid. The pickers, Delete Line and closing all branch
 * on the state of Lines: browsing, inserting or editing.
 */
#include "inventory/forms/StockLinesWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridChoices.h"
#include "data/host/HostCodeFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQGLDM.h"
#include "data/forms/GridHelpers.h"
#include "data/forms/UItemLookup.h"
#include "data/forms/UItemTreeLookup.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ToolBar.h"

StockLinesWindow::StockLinesWindow(const char* batchFile, const inventory::StockBatchKind& kind, int batch,
    std::function<void()> closed, QWidget* parent)
    : QWidget(parent)
    , Batch(&QZDM->KQDATA)
    , Lines(&QZDM->KQDATA)
    , Items(&QZDM->KQDATA)
    , kind_(kind)
    , closed_(std::move(closed))
{
    setAttribute(Qt::WA_DeleteOnClose);
    Batch.SetTableName(QLatin1String(batchFile));
    Batch.SetIndexFieldNames(QStringLiteral("batchno"));
    Batch.Open();
    // From here on Batch stands on this record; the line link and the totals in closeEvent both
    // work on whatever record it is on. When the batch is not found the exception leaves the
    // constructor, so no window comes into being and closed_ is not called.
    if (!Batch.FindKey({ batch }))
        throw Exception(QStringLiteral("Batch Number not Set"));
    Items.SetTableName(QStringLiteral("itmmastr"));
    Items.SetIndexFieldNames(QStringLiteral("itemcode"));
    Items.SetReadOnly(true);
    Items.Open();
    Lines.SetTableName(QLatin1String(kind.lineTable));
    Lines.SetIndexFieldNames(QStringLiteral("batch"));
    // The current record's batchno selects the lines by their batch index: on batch 12 only lines
    // with batch 12 are seen. Lines stays closed until OpenLines.
    Lines.SetMasterSource(&DSBatch);
    Lines.SetMasterFields(QStringLiteral("batchno"));

    auto* layout = new QVBoxLayout(this);
    Tools = new TToolBar(this);
    FinishAction = Tools->addAction(QStringLiteral("&Finish"));
    DeleteLineAction = Tools->addAction(QStringLiteral("&Delete Line"));
    DeleteLineAction->setToolTip(QStringLiteral("Delete Line"));
    connect(FinishAction, &QAction::triggered, this, [this] { CloseMdiChild(*this); });
    connect(DeleteLineAction, &QAction::triggered, this, [this] { guarded([this] { DeleteLineClick(); }); });
    layout->addWidget(Tools);
    Grid = new TDBGrid(this);
    layout->addWidget(Grid);
}

StockLinesWindow::~StockLinesWindow()
{
    // An exception leaving a destructor would end the program, hence guarded. Grid is still alive
    // here, as Qt deletes child widgets only after this body has run.
    guarded([this] {
        SaveFormPlacement(*this);
        Grid->SaveLayout();
    });
}

void StockLinesWindow::OpenLines(
    const QStringList& columns, const QString& layoutSection, const QString& deleteQuestion)
{
    deleteQuestion_ = deleteQuestion;
    Lines.Open();
    Lines.Last();
    Grid->SetDataSource(&DSLines);
    Grid->StartsFirstRow = true;
    Grid->SetSelected(columns);
    Grid->SetLayoutKey(QStringLiteral("software\\quorvel\\inv"), layoutSection);
    Grid->LoadLayout();

    GridMenu = new QMenu(this);
    GridMenu->addAction(
        QStringLiteral("&Delete Line"), this, [this] { guarded([this] { DeleteLineClick(); }); });
    connect(GridMenu, &QMenu::aboutToShow, GridMenu, [this] { AddGridPopupItems(*GridMenu); });
    Grid->SetPopupMenu(GridMenu);

    DescriptionBox = new QLineEdit(this);
    DescriptionBox->setReadOnly(true);
    Tools->addWidget(new QLabel(QStringLiteral("Description"), this));
    Tools->addWidget(DescriptionBox);
    // The lines were opened before this handler was attached, so the box is filled once by hand;
    // after that each data change does it.
    DSLines.OnDataChange = [this](TDataSource&, TField*) { showDescription(); };
    showDescription();

    auto* keys = new KeyPreview(this);
    keys->bind(
        Qt::Key_F3, [this] { CloseMdiChild(*this); }, KeyMoment::Release);
    keys->bind(Qt::Key_F5, [this] {
        // F5 acts only in the item code column, whose name is compared without regard to case; in
        // other columns the key does nothing here.
        if (Grid->SelectedField().compare(QStringLiteral("itemcode"), Qt::CaseInsensitive) == 0)
            guarded([this] { PickTreeItem(); });
    });
    resize(980, 420);
}

std::shared_ptr<ListColumnEditor> StockLinesWindow::AddList(
    const char* field, std::function<ListChoices()> source)
{
    // The editor is handed back so that the caller can adjust it further, as AddSharedLists does
    // for the account columns.
    auto editor = std::make_shared<ListColumnEditor>(std::move(source), true);
    Grid->SetColumnEditor(QLatin1String(field), editor);
    return editor;
}

void StockLinesWindow::AddSharedLists(
    std::initializer_list<const char*> locationFields, const char* unitField)
{
    for (const char* location : locationFields)
        AddList(location, [] { return TableChoices(QZDM->Locations, "location", "description"); });
    // The item is read when the list is asked for, not when it is set up, so the units follow the
    // current line. The filter holds item by reference and must not be kept beyond this call. Both
    // codes are trimmed, so "A100 " on the line still matches "A100" in the units table.
    AddList(unitField, [this] {
        const QString item = fieldaccess::text(Lines, "itemcode").trimmed();
        return TableChoices(QZDM->UOM2, "alternativeuom", "conversionfactor",
            [&item](const TDataSet& unit) { return fieldaccess::text(unit, "itemcode").trimmed() == item; });
    });
    for (const char* account : { "debitac", "creditac" })
        TypeRightJustified(*AddList(account,
                               [] {
                                   // Tested at each reading of the list, so without the ledger
                                   // module the list is empty but the column can still be built.
                                   return KQGLDM != nullptr
                                       ? TableChoices(KQGLDM->GLACCOUNTS, "AACCT", "ATITLE")
                                       : ListChoices();
                               }),
            CodeMasks.GLAccountLength, GLAccountKeyWidth, false);
}

QString StockLinesWindow::ItemDescription(const QString& item)
{
    // Items is a table of this window's own, so moving it to the item found does not disturb the
    // lines. A blank or unknown code gives an empty description.
    if (IsBlank(item) || !Items.FindKey({ item.trimmed() }))
        return QString();
    return fieldaccess::text(Items, "itemdescription");
}

void StockLinesWindow::showDescription()
{
    // DescriptionBox is null until OpenLines has built it. An empty table that is browsing has no
    // line to read, while the first line of a batch being inserted does have an item code to look
    // up, which is why the state is tested too.
    if (DescriptionBox != nullptr && Lines.Active())
        DescriptionBox->setText(Lines.IsEmpty() && Lines.State() == TDataSetState::dsBrowse
                ? QString()
                : ItemDescription(fieldaccess::text(Lines, "itemcode")));
}

void StockLinesWindow::EditLine()
{
    // A line already being inserted or edited is left as it is, so a picker adds its item to what
    // the user has typed.
    if (Lines.State() != TDataSetState::dsBrowse)
        return;
    if (Lines.IsEmpty())
        Lines.Append();
    else
        Lines.Edit();
}

void StockLinesWindow::DeleteLineClick()
{
    // A new line is not on file yet, so cancelling removes it and no question is needed.
    if (Lines.State() == TDataSetState::dsInsert) {
        Lines.Cancel();
        return;
    }
    // Changes in progress are dropped before the question and stay dropped when the answer is No.
    if (Lines.State() == TDataSetState::dsEdit)
        Lines.Cancel();
    if (Lines.IsEmpty() || !dialogs().confirmYesNo(deleteQuestion_))
        return;
    Lines.Delete();
}

void StockLinesWindow::PickItem(const QString& vendor)
{
    // The vendor goes to the picker and the chosen code comes back through variables outside this
    // class. The code is read only after Accepted, so a cancelled picker does not even put the
    // line into edit.
    ItemLookupVendor = vendor;
    TItemLookup picker(this);
    if (RunDialog(picker) != QDialog::Accepted)
        return;
    EditLine();
    Lines.FieldByName(QStringLiteral("itemcode")).SetAsString(LookupItemCode);
}

void StockLinesWindow::PickTreeItem()
{
    TItemTreeLookup picker(this);
    if (RunDialog(picker) != QDialog::Accepted)
        return;
    EditLine();
    Lines.FieldByName(QStringLiteral("itemcode")).SetAsString(LookupTreeItemCode);
}

void StockLinesWindow::closeEvent(QCloseEvent* event)
{
    // The order matters: the pending line is settled first so that the totals include it, the
    // totals are written while Batch is still open, and closed_ runs last so that the control
    // window reads finished figures. An exception from Post skips the steps after it.
    closeOnce(event, closedDown_, [this] {
        if (Lines.State() != TDataSetState::dsBrowse) {
            // A line without an item code counts as not entered and is dropped; any other is
            // stored.
            if (IsBlank(fieldaccess::text(Lines, "itemcode")))
                Lines.Cancel();
            else
                Lines.Post();
        }
        inventory::CountAndValueStockBatch(Batch, kind_);
        Lines.Close();
        Batch.Close();
        if (closed_)
            closed_();
    });
}
