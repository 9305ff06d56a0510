/*
 * Sets up and runs the grid in which the lines of one receipt batch are entered. The constructor
 * prepares the fields and the line rules, opens the lines and then hooks up the grid's events.
 * Title clicks and the WIP action change carry_, an object kept for the whole program run, so a
 * later window starts from the same choices. Entering a cell reads those choices together with
 * armed_ to decide whether the cursor moves on by itself. The column layout is rebuilt as a whole
 * whenever a title or the mode changes.
 */
#include "inventory/forms/UICReceipts.h"

#include <utility>

#include <QAction>
#include <QCloseEvent>
#include <QToolBar>

#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridChoices.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/KeyPreview.h"

namespace {

using Carry = inventory::ReceiptCarryDown;
using fieldaccess::fieldOf;
using fieldaccess::text;

// Each entry holds field name, width and title, parted by tabs. The vendor and invoiceno entries
// are repeated in showWipColumns, which puts these columns back when WIP mode ends, so change both
// places together.
const QStringList receiptFirstColumns { QStringLiteral("batch\t3\tBatch\tT"), QStringLiteral("date\t10\tDate"),
    QStringLiteral("location\t15\tLocation"), QStringLiteral("itemcode\t14\tItem Code"),
    QStringLiteral("Description\t20\tDescription"), QStringLiteral("recqty\t8\tReceived"),
    QStringLiteral("receivingunit\t5\tUOM"), QStringLiteral("stockqty\t9\tStock Qty"),
    QStringLiteral("unitprice\t10\tUnit Rate"), QStringLiteral("amount\t10\tValue Rec'd"),
    QStringLiteral("vendor\t10\tVendor"), QStringLiteral("invoiceno\t9\tInvoice No"),
    QStringLiteral("deldoc\t7\tDel Doc"), QStringLiteral("porderno\t7\tPO Number"),
    QStringLiteral("creditac\t10\tCredit Account"), QStringLiteral("debitac\t10\tDebit Account") };

const QStringList wipColumns { QStringLiteral("unitcost\t10\tInternal Cost"),
    QStringLiteral("markup\t8\tMarkup %") };

const std::pair<const char*, int> receiptColumnHelp[] = { { "location", 2118 }, { "date", 2119 },
    { "porderno", 2120 }, { "deldoc", 2120 }, { "invoiceno", 2120 }, { "vendor", 2121 }, { "itemcode", 2122 },
    { "recqty", 2123 }, { "receivingunit", 2124 }, { "stockqty", 2125 }, { "unitprice", 2126 }, { "amount", 2127 },
    { "unitcost", 2128 }, { "markup", 2129 }, { "icdebitac", 3012 }, { "iccreditac", 3013 },
    { "Description", 2722 }, { "debitac", 2228 }, { "creditac", 2228 }, { "notes", 3011 } };

// The plain title of each carry-down column.
const QString carryTitles[Carry::ColumnCount]
    = { QStringLiteral("Location"), QStringLiteral("Invoice No"), QStringLiteral("Date"),
          QStringLiteral("PO Number"), QStringLiteral("Del Doc"), QStringLiteral("Vendor") };

bool sameField(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}

// carry_ is a reference to the object ForProgramRun returns, not a copy: what is changed here
// outlives the window.
TICReceipts::TICReceipts(int batch, std::function<void()> closed, QWidget* parent)
    : StockLinesWindow("icreceiptsbtch", inventory::ReceiptBatchKind, batch, std::move(closed), parent)
    , carry_(Carry::ForProgramRun())
{
    setObjectName(QStringLiteral("ICReceipts"));
    setWindowTitle(QStringLiteral("Stock Receipts"));
    Lines.AddCalculatedField(QStringLiteral("Description"), TFieldType::ftString, 60);
    // The description is worked out from the item code of the line, so it follows the code and is
    // never typed in.
    Lines.OnCalcFields = [this](TDataSet& line) {
        fieldOf(line, "Description").SetAsString(ItemDescription(text(line, "itemcode")));
    };
    // The batch date is read once, as the window opens.
    Rules = std::make_unique<inventory::ReceiptLineRules>(
        *QZDM, Lines, fieldOf(Batch, "batchdate").AsDate(), carry_);
    // Value Rec'd keeps four decimals: it goes to the stock's value as it is.
    for (const char* name : { "recqty", "stockqty", "unitprice", "amount", "unitcost" })
        fieldOf(Lines, name).SetDisplayFormat(QStringLiteral("0.0000"));
    fieldOf(Lines, "markup").SetDisplayFormat(QStringLiteral("0.00"));
    for (const char* name : { "debitac", "creditac" })
        fieldOf(Lines, name).SetTag(2);
    for (const char* name : { "inttransfer", "icdebitac", "iccreditac" })
        fieldOf(Lines, name).SetTag(0);
    for (const char* name : { "debitac", "creditac", "icdebitac", "iccreditac" })
        fieldOf(Lines, name).SetEditMask(CodeMasks.GLAccountEditMask);

    WipAction = new QAction(QStringLiteral("Tfr &WIP"), this);
    WipAction->setToolTip(QStringLiteral("Internal Transfer from WIP"));
    Tools->insertAction(DeleteLineAction, WipAction);
    connect(WipAction, &QAction::triggered, this, [this] { guarded([this] { WipClick(); }); });
    // The order from here on matters. The titles are made plain before the WIP switch below,
    // because showWipColumns stores the titles of the columns it hides and gives them back later.
    OpenLines(receiptFirstColumns, QStringLiteral("ICReceiptsRecGrid"),
        QStringLiteral("Are you sure you want to delete this entry"));
    // The titles are plain when the window opens, whatever is carried down.
    for (int column = 0; column < Carry::ColumnCount; ++column)
        setColumnTitle(QLatin1String(Carry::FieldOf(Carry::Column(column))), carryTitles[column]);
    // WipClick flips the flag, so a mode left on by an earlier window is first set to false and
    // then flipped back to true, this time with the caption and columns to match. Calling it with
    // the flag still true would end WIP mode instead.
    if (carry_.wipMode) {
        carry_.wipMode = false;
        WipClick();
    }

    AddSharedLists({ "location" }, "receivingunit");
    // Without the KQAPDM module the vendor list is simply empty.
    AddList("vendor", [] {
        return KQAPDM != nullptr ? TableChoices(KQAPDM->KQSUPPLIERS, "VENDOR", "VNAME") : ListChoices();
    });
    // A title click marks its column carried down ("*Date").
    Grid->TitleButtons = true;
    Grid->OnTitleButtonClick
        = [this](const QString& field) { guarded([this, field] { TitleClick(field); }); };
    Grid->OnColEnter = [this](const QString& field) { guarded([this, field] { columnEntered(field); }); };
    // Moving to another line or starting a new one arms every carried column again, so each can be
    // skipped once per line.
    Lines.AfterScroll = [this](TDataSet&) { armed_.fill(true); };
    Lines.AfterInsert = [this](TDataSet&) { armed_.fill(true); };
    (new KeyPreview(this))->bind(Qt::Key_F4, [this] {
        // F4 depends on the column: on the item code it opens the item picker, passing the vendor
        // of the line, elsewhere it drops down the list of the cell.
        guarded([this] {
            if (sameField(Grid->SelectedField(), QStringLiteral("itemcode")))
                PickItem(text(Lines, "vendor"));
            else
                Grid->DropDownCurrentCell();
        });
    });
    BindColumnHelp(*this, *Grid, [this] { return Grid->SelectedField(); }, receiptColumnHelp, 2100);
    RestoreFormPlacement(*this);
}

TICReceipts::~TICReceipts() = default;

// Gives the index shared by carry_.on, armed_ and carryTitles, or -1 for a column that can't be
// carried down, such as recqty. Callers must test for -1 before indexing.
int TICReceipts::carryColumnOf(const QString& field) const
{
    for (int column = 0; column < Carry::ColumnCount; ++column)
        if (sameField(field, QLatin1String(Carry::FieldOf(Carry::Column(column)))))
            return column;
    return -1;
}

QString TICReceipts::ColumnTitle(const QString& field) const
{
    for (const GridColumn& column : Grid->Columns())
        if (sameField(column.fieldName, field))
            return column.title;
    return QString();
}

// Works on a copy of the column list and hands the whole list back to the grid. A field not shown
// at the moment, such as vendor in WIP mode, matches nothing and its title stays as it was stored.
void TICReceipts::setColumnTitle(const QString& field, const QString& title)
{
    std::vector<GridColumn> columns = Grid->Columns();
    for (GridColumn& column : columns)
        if (sameField(column.fieldName, field))
            column.title = title;
    Grid->SetColumns(std::move(columns));
}

void TICReceipts::TitleClick(const QString& field)
{
    const int column = carryColumnOf(field);
    if (column < 0)
        return;
    carry_.on[column] = !carry_.on[column];
    // The title is built from the plain one each time, not from the one on show, so marks can't
    // pile up: "Date" becomes "*Date" and then "Date" again.
    setColumnTitle(field, (carry_.on[column] ? QStringLiteral("*") : QString()) + carryTitles[column]);
}

// Skips a carried column while a new line is being entered. Existing lines are left alone, since
// their state isn't dsInsert.
void TICReceipts::columnEntered(const QString& field)
{
    const int column = carryColumnOf(field);
    if (column < 0 || Lines.State() != TDataSetState::dsInsert || !carry_.on[column] || !armed_[column])
        return;
    // Disarmed before the cursor moves, so the user can go back to this column on the same line
    // and stay there to overtype the carried value.
    armed_[column] = false;
    // A carried value needs no typing: the cursor goes on to the next column.
    const std::vector<GridColumn> columns = Grid->Columns();
    // Stopping one short of the end keeps i + 1 in range; a carried column in last place has no
    // next one, and the cursor stays on it.
    for (std::size_t i = 0; i + 1 < columns.size(); ++i)
        if (sameField(columns[i].fieldName, field)) {
            Grid->SetSelectedField(columns[i + 1].fieldName);
            return;
        }
}

// The caption names the mode the next click leads to, not the present one. The flag must change
// first, as showWipColumns reads it to choose the columns.
void TICReceipts::WipClick()
{
    carry_.wipMode = !carry_.wipMode;
    WipAction->setText(carry_.wipMode ? QStringLiteral("Receipts") : QStringLiteral("Tfr &WIP"));
    showWipColumns();
}

void TICReceipts::showWipColumns()
{
    // WIP lines come from the company's own work, so Vendor and Invoice No
    // give way to Internal Cost and Markup %; each keeps its title meanwhile.
    static const QStringList modeFields { QStringLiteral("unitcost"), QStringLiteral("markup"),
        QStringLiteral("vendor"), QStringLiteral("invoiceno") };
    // Of a hidden column only the title is remembered; its width comes from these texts again.
    std::vector<GridColumn> shownForMode
        = ParseGridColumns(carry_.wipMode ? wipColumns
                                          : QStringList { QStringLiteral("vendor\t10\tVendor"),
                                              QStringLiteral("invoiceno\t9\tInvoice No") });
    std::vector<GridColumn> columns;
    // Takes out all four mode columns and puts the pair for the present mode right after amount.
    // Entering WIP mode turns amount, vendor, invoiceno, deldoc into amount, unitcost, markup,
    // deldoc. A grid without an amount column would get neither pair.
    for (const GridColumn& column : Grid->Columns()) {
        if (modeFields.contains(column.fieldName, Qt::CaseInsensitive)) {
            hiddenTitles_[column.fieldName.toLower()] = column.title;
            continue;
        }
        columns.push_back(column);
        if (sameField(column.fieldName, QStringLiteral("amount")))
            for (GridColumn added : shownForMode) {
                // A Vendor column hidden as "*Vendor" comes back with its mark; one never hidden
                // before gets the title from the list.
                added.title = hiddenTitles_.value(added.fieldName.toLower(), added.title);
                columns.push_back(added);
            }
    }
    Grid->SetColumns(std::move(columns));
}

void TICReceipts::closeEvent(QCloseEvent* event)
{
    // The carry-down marks are for this opening of the window only; the choices stay.
    for (int column = 0; column < Carry::ColumnCount; ++column)
        setColumnTitle(QLatin1String(Carry::FieldOf(Carry::Column(column))), carryTitles[column]);
    StockLinesWindow::closeEvent(event);
}
