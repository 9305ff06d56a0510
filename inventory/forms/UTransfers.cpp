/*
 * Shows and edits the lines of one stock transfer batch on top of StockLinesWindow. The
 * constructor adds the calculated fields, builds the line rules, opens the lines and then binds
 * lists, pictures, keys and help to the grid. After that calcFields derives the cost, value and
 * item details of a line, while MarkupClick and NotesClick serve the tool bar, menu and keys.
 */
#include "inventory/forms/UTransfers.h"

#include <utility>

#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QToolBar>

#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridChoices.h"
#include "data/host/KQGlobals.h"
#include "inventory/StockBatches.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/MemoDialog.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

// The parts of an entry are split by tabs: field name, width, title. In "quantity\t8\tQuantity"
// the field quantity gets width 8. TrfrValue has a second role: MarkupClick uses it as the place
// to insert the price columns.
const QStringList transferFirstColumns { QStringLiteral("batch\t5\tBatch\tT"),
    QStringLiteral("ShowNote\t2\tNte"), QStringLiteral("TfrDate\t10\tTransfer Date"),
    QStringLiteral("transferrefno\t11\tReference No"), QStringLiteral("location\t11\tShipping Loc'n"),
    QStringLiteral("reclocation\t12\tReceiving Loc'n"), QStringLiteral("itemcode\t12\tItem"),
    QStringLiteral("quantity\t8\tQuantity"), QStringLiteral("uom\t5\tUOM"),
    QStringLiteral("conversionfactor\t13\tConv"), QStringLiteral("unitcost\t10\tUnit Cost"),
    QStringLiteral("extendedcost\t10\tExt Cost"), QStringLiteral("TrfrValue\t11\tTransfer Value"),
    QStringLiteral("debitac\t25\tDebit Account"), QStringLiteral("creditac\t25\tCredit Account") };

// The Nte column and the notes behind it share the notes topic.
const std::pair<const char*, int> transferColumnHelp[] = { { "TfrDate", 2310 }, { "transferrefno", 2311 },
    { "location", 2312 }, { "reclocation", 2313 }, { "itemcode", 2314 }, { "quantity", 2315 }, { "uom", 2316 },
    { "conversionfactor", 2317 }, { "unitcost", 2318 }, { "extendedcost", 2319 }, { "TrfrValue", 2322 },
    { "pricelist", 2320 }, { "markuprate", 2321 }, { "debitac", 2228 }, { "creditac", 2228 },
    { "icdebitac", 3013 }, { "iccreditac", 3012 }, { "Desc", 25 }, { "ShowNote", 3011 }, { "note", 3011 } };

const QStringList transferPriceColumns { QStringLiteral("pricelist\t6\tPricelist"),
    QStringLiteral("markuprate\t10\tPrice") };

}

TTransferEntry::TTransferEntry(int batch, std::function<void()> closed, QWidget* parent)
    : StockLinesWindow("ictfrsbtch", inventory::TransferBatchKind, batch, std::move(closed), parent)
{
    setObjectName(QStringLiteral("TransferEntry"));
    setWindowTitle(QStringLiteral("Stock Transfers"));
    // The six fields added here are the ones calcFields writes, under the same names. They have to
    // exist before the formats and tags below look them up, ExtCost among them.
    Lines.AddCalculatedField(QStringLiteral("ShowNote"), TFieldType::ftInteger);
    Lines.AddCalculatedField(QStringLiteral("TrfrValue"), TFieldType::ftFloat);
    Lines.AddCalculatedField(QStringLiteral("ExtCost"), TFieldType::ftFloat);
    Lines.AddCalculatedField(QStringLiteral("Desc"), TFieldType::ftString, 60);
    Lines.AddCalculatedField(QStringLiteral("costingmethod"), TFieldType::ftInteger);
    Lines.AddCalculatedField(QStringLiteral("nonstock"), TFieldType::ftBoolean);
    Lines.OnCalcFields = [this](TDataSet& line) { calcFields(line); };
    // The batch date is read at this point, so the rules work with the date the batch has when the
    // window opens.
    Rules = std::make_unique<inventory::TransferLineRules>(
        *QZDM, Lines, batch, fieldOf(Batch, "batchdate").AsDate());
    for (const char* name : { "quantity", "conversionfactor", "unitcost", "markuprate" })
        fieldOf(Lines, name).SetDisplayFormat(QStringLiteral("0.0000"));
    const std::pair<const char*, int> groups[] = { { "ExtCost", 1 }, { "note", 1 }, { "debitac", 2 },
        { "creditac", 2 }, { "pricelist", 1 }, { "markuprate", 1 } };
    for (const auto& [name, group] : groups)
        fieldOf(Lines, name).SetTag(group);
    for (const char* name : { "debitac", "creditac", "icdebitac", "iccreditac" })
        fieldOf(Lines, name).SetEditMask(CodeMasks.GLAccountEditMask);

    MarkupAction = Tools->addAction(QStringLiteral("&Markup"));
    NotesAction = Tools->addAction(QStringLiteral("Transfer Notes"));
    // The tool bar entry stays hidden; notes are reached through F9, the grid menu or a double
    // click on the ShowNote column.
    NotesAction->setVisible(false);
    connect(MarkupAction, &QAction::triggered, this, [this] { guarded([this] { MarkupClick(); }); });
    connect(NotesAction, &QAction::triggered, this, [this] { guarded([this] { NotesClick(); }); });
    OpenLines(transferFirstColumns, QStringLiteral("TransferEntryIssuesGrid"),
        QStringLiteral("Are you sure you want to delete this line ?"));
    GridMenu->addAction(QStringLiteral("&Edit Notes"), this, [this] { guarded([this] { NotesClick(); }); });

    AddSharedLists({ "location", "reclocation" }, "uom");
    AddList("pricelist", [] { return TableChoices(QZDM->Pricelists, "pricelistcode", "pricelistdesc"); });
    // A line with a note shows the note picture.
    const QIcon withNote = style()->standardIcon(QStyle::SP_FileDialogContentsView);
    Grid->SetColumnPicture(QStringLiteral("ShowNote"), [withNote](const GridRow& row) {
        return row.Value(QStringLiteral("ShowNote")).toInt() != 0 ? withNote : QIcon();
    });
    Grid->OnDblClick = [this] {
        if (Grid->SelectedField().compare(QStringLiteral("ShowNote"), Qt::CaseInsensitive) == 0)
            guarded([this] { NotesClick(); });
    };
    auto* keys = new KeyPreview(this);
    keys->bind(Qt::Key_F9, [this] { guarded([this] { NotesClick(); }); });
    keys->bind(Qt::Key_F4, [this] {
        guarded([this] {
            // On the item column F4 opens the item choice with no starting text; on other columns
            // it drops down the cell's own list.
            if (Grid->SelectedField().compare(QStringLiteral("itemcode"), Qt::CaseInsensitive) == 0)
                PickItem(QString());
            else
                Grid->DropDownCurrentCell();
        });
    });
    BindColumnHelp(*this, *Grid, [this] { return Grid->SelectedField(); }, transferColumnHelp, 2300);
    RestoreFormPlacement(*this);
}

TTransferEntry::~TTransferEntry() = default;

// Works out the derived fields of one line. With quantity 2, conversion factor 12 and unit cost
// 1.50 there are 24 stock units and ExtCost is 36. A price of 2 makes TrfrValue 48; without a
// price it is 36 as well.
void TTransferEntry::calcFields(TDataSet& line)
{
    const double stockUnits = number(line, "quantity") * number(line, "conversionfactor");
    const double price = number(line, "markuprate");
    fieldOf(line, "ExtCost").SetAsFloat(stockUnits * number(line, "unitcost"));
    // A price of zero counts as no price, so the line is then valued at its unit cost.
    fieldOf(line, "TrfrValue").SetAsFloat(stockUnits * (price != 0 ? price : number(line, "unitcost")));
    fieldOf(line, "ShowNote").SetAsInteger(text(line, "note").trimmed().isEmpty() ? 0 : 1);
    const QString item = text(line, "itemcode").trimmed();
    // A blank code skips the search. The search moves Items to the item's row, so the three reads
    // below are tied to found and fall back to an empty text, 0 and false.
    const bool found = !item.isEmpty() && Items.FindKey({ item });
    fieldOf(line, "Desc").SetAsString(found ? text(Items, "itemdescription") : QString());
    fieldOf(line, "costingmethod").SetAsInteger(found ? fieldOf(Items, "costingmethod").AsInteger() : 0);
    fieldOf(line, "nonstock").SetAsBoolean(found && fieldOf(Items, "nonstockitem").AsBoolean());
}

// Asks the grid itself instead of keeping a flag, so the answer stays right when the columns were
// set by something other than MarkupClick. The markuprate column alone decides.
bool TTransferEntry::PriceColumnsShown() const
{
    for (const GridColumn& column : Grid->Columns())
        if (column.fieldName.compare(QStringLiteral("markuprate"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Rebuilds the column list in one pass. Both price columns are dropped first and, when they are to
// be shown, put back right behind TrfrValue, so they cannot appear twice. From quantity,
// TrfrValue, debitac comes quantity, TrfrValue, pricelist, markuprate, debitac. If the grid has no
// TrfrValue column, none are added.
void TTransferEntry::MarkupClick()
{
    std::vector<GridColumn> columns;
    const bool show = !PriceColumnsShown();
    for (const GridColumn& column : Grid->Columns()) {
        const bool price = column.fieldName.compare(QStringLiteral("pricelist"), Qt::CaseInsensitive) == 0
            || column.fieldName.compare(QStringLiteral("markuprate"), Qt::CaseInsensitive) == 0;
        if (!price)
            columns.push_back(column);
        if (show && column.fieldName.compare(QStringLiteral("TrfrValue"), Qt::CaseInsensitive) == 0)
            for (const GridColumn& added : ParseGridColumns(transferPriceColumns))
                columns.push_back(added);
    }
    Grid->SetColumns(std::move(columns));
}

void TTransferEntry::NotesClick()
{
    // An empty table in browse state has no line to hold a note. While a first line is being
    // inserted the state differs, and the note can be edited.
    if (Lines.IsEmpty() && Lines.State() == TDataSetState::dsBrowse)
        return;
    EditLine();
    TField& note = fieldOf(Lines, "note");
    // The single space remains in the note if the editor is cancelled. calcFields trims the note
    // before testing it, so ShowNote is still 0.
    if (note.AsString().isEmpty())
        note.SetAsString(QStringLiteral(" "));
    TMemoDialog editor(QStringLiteral("Transfer Notes"), false, 2048, this);
    editor.SetText(note.AsString());
    // The text goes into the line being edited and is not posted here; it is stored or dropped
    // together with the line.
    if (RunDialog(editor) == QDialog::Accepted)
        note.SetAsString(editor.Text());
}
