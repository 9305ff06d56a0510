// The order entry window's line grid: the hooks the line rules ask of the
// window, the pickers and lists behind F4 and F5, the help topics of the
// columns, the colours of code cells, the row height and the grid's pop-up
// menu. The rules of the lines themselves live in POLineRules.
#include "orders/POLineRules.h"
#include "orders/forms/UPOEntry.h"

#include "orders/forms/LinePickers.h"
#include "orders/ScratchPad.h"
#include "orders/forms/UPOScratchPad.h"

#include <QApplication>
#include <QColor>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/forms/GridChoices.h"
#include "data/forms/GridHelpers.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UEMDATA.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UAddExtra.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GuardedStep.h"
#include "shell/TaskWindows.h"
#include "shell/UserRights.h"

namespace {

// The main menu's item entry ("&Item ...") governs adding and editing items
// from the lines.
const QString itemEntryCommand = QStringLiteral("po8");
constexpr int rowHeightStep = 100;

// F4 in the line number column opens the scratch pad.
const char* const scratchPadField = "polineno";

const std::pair<const char*, int> lineHelpContexts[] = {
    { "job", 1161 },
    { "extra", 1161 },
    { "costcode", 1161 },
    { "category", 1161 },
    { "itemcode", 1162 },
    { "equipment", 1163 },
    { "equipcostcode", 1163 },
    { "standardtextcode", 1164 },
    { "description", 1165 },
    { "glaccount", 1166 },
    { "origqtyordered", 1167 },
    { "unitofmeasure", 1168 },
    { "unitrate", 1169 },
    { "origextendedvalue", 1170 },
    { "taxgroup", 1171 },
    { "s1", 1172 },
    { "s2", 1172 },
    { "m1", 1172 },
    { "i1", 1172 },
    { "poline", 1173 },
    { "supplieritemcode", 1174 },
    { "grossvalue", 1175 },
    { "unitsinsum", 1176 },
    { "taxrate", 1177 },
    { "retentioncode", 1129 },
    { "location", 1128 },
    { "deliverydate", 1063 },
    { "taxamount", 1466 },
    { "polineno", 6100 },
    { "notes", 94 },
};

}

// --- hooks of the line rules -----------------------------------------------------------

void TPOEntry::SetLineHooks()
{
    POLineHooks& hooks = data_->LineHooks;
    hooks.CarriedFields = [this] { return CarriedLineFields(); };
    hooks.FocusLineColumn = [this](const QString& field) {
        PODetailGrid->SetSelectedField(field);
        PODetailGrid->setFocus();
    };
    hooks.ShowLineColumn = [this](const QString& field) { ShowLineColumn(field); };
    // Without the item entry right the hook stays empty: the rules then
    // refuse an unknown item instead of offering to add it.
    if (UserHasRight(itemEntryCommand))
        hooks.AddItem = [this](const QString& itemCode) { return AddItemClick(itemCode); };
    data_->AddExtra = [](const QString& job, const QString& extra) {
        return KQJCDM != nullptr && CreateExtra(*KQJCDM, job, extra);
    };
}

QStringList TPOEntry::CarriedLineFields() const
{
    QStringList carried;
    const TDataSet& lines = data_->PODetail;
    for (int i = 0; i < lines.FieldCount(); ++i)
        if (lines.Fields(i).DisplayLabel().startsWith(QLatin1Char('*')))
            carried << lines.Fields(i).FieldName();
    return carried;
}

void TPOEntry::ShowLineColumn(const QString& field)
{
    if (PODetailGrid->Model().ColumnOf(field) >= 0)
        return;
    if (TField* line = data_->PODetail.FindField(field)) {
        line->SetVisible(true);
        RebuildGridColumns(*this);
    }
}

// --- grid set-up -------------------------------------------------------------------------

QMenu* TPOEntry::CreateLinePopupMenu()
{
    auto* menu = new QMenu(PODetailGrid);
    menu->addAction(QStringLiteral("Delete Line"), this, [this] { guarded([this] { DeleteLineClick(); }); });
    menu->addAction(QStringLiteral("Notes"), this, [this] { guarded([this] { NotesClick(); }); });
    menu->addAction(
        QStringLiteral("Switch Totals Bar"), this, [this] { guarded([this] { SwitchTotalsBar(); }); });
    menu->addAction(
        QStringLiteral("Reset Columns"), this, [this] { guarded([this] { ResetColumnsClick(); }); });
    EditItemsAction = menu->addAction(
        QStringLiteral("Edit Items"), this, [this] { guarded([this] { EditItemsClick(); }); });
    connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
        EditItemsAction->setVisible(EditItemsOffered());
        guarded([menu] { AddGridPopupItems(*menu); });
    });
    return menu;
}

QWidget* TPOEntry::CreateRowHeightButtons()
{
    auto* strip = new QWidget(this);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    IncreaseRowHeightBtn = new QToolButton(strip);
    IncreaseRowHeightBtn->setText(QStringLiteral("+"));
    IncreaseRowHeightBtn->setToolTip(QStringLiteral("Increase Row Height"));
    ReduceRowHeightBtn = new QToolButton(strip);
    ReduceRowHeightBtn->setText(QStringLiteral("-"));
    ReduceRowHeightBtn->setToolTip(QStringLiteral("Reduce Row Height"));
    connect(IncreaseRowHeightBtn, &QToolButton::clicked, this,
        [this] { PODetailGrid->SetRowHeightPercent(PODetailGrid->RowHeightPercent() + rowHeightStep); });
    connect(ReduceRowHeightBtn, &QToolButton::clicked, this,
        [this] { PODetailGrid->SetRowHeightPercent(PODetailGrid->RowHeightPercent() - rowHeightStep); });
    row->addWidget(IncreaseRowHeightBtn);
    row->addWidget(ReduceRowHeightBtn);
    row->addStretch();
    return strip;
}

// The fields exist once the tables are open. Money shows as everywhere
// (data/MoneyFormat); the tax rate, a percentage, with two decimals.
void TPOEntry::SetUpLineGrid()
{
    PODetailGrid->SetCellColors(&TPOEntry::LineCellColors);
    PODetailGrid->OnColEnter
        = [this](const QString& field) { guarded([this, field] { LineColumnEnter(field); }); };
    // Only a move from another control of this window enters the grid: focus
    // coming back from a dialog, a list or another window does not.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
        const auto inGrid = [this](QWidget* widget) {
            return widget == PODetailGrid || PODetailGrid->isAncestorOf(widget);
        };
        if (from != nullptr && to != nullptr && from->window() == window() && to->window() == window()
            && inGrid(to) && !inGrid(from))
            guarded([this] { data_->LineGridEnter(); });
    });

    SetOrderLineListEditors(*PODetailGrid, data_->PODetail);
    PODetailGrid->SetColumnEditor(QStringLiteral("emwoid"),
        std::make_shared<ListColumnEditor>(
            [] {
                return EMPresent && EMDATA != nullptr ? TableChoices(EMDATA->WoHeader, "wonumber", "wodesc")
                                                      : ListChoices();
            },
            true));
}

// --- keys ---------------------------------------------------------------------------------

int TPOEntry::LineColumnHelpContext(const QString& field)
{
    return LineColumnHelpContextOf(lineHelpContexts, field);
}

void TPOEntry::LineHelpKey()
{
    ShowLineColumnHelp(*PODetailGrid, lineHelpContexts, property("helpContext").toInt());
}

void TPOEntry::LineColumnF4()
{
    const QString field = PODetailGrid->SelectedField();
    if (field.isEmpty())
        return;
    if (OpenLinePicker(field))
        return;
    if (field == QLatin1String(scratchPadField)) {
        ScratchPadClick();
        return;
    }
    if (field == QLatin1String("description")) {
        EditLineDescription();
        return;
    }
    if (field == QLatin1String("equipment")) {
        EquipmentLookup();
        return;
    }
    PODetailGrid->DropDownCurrentCell();
}

void TPOEntry::ScratchPadClick()
{
    if (!scratchPad_->OpenForOrderEntry())
        return;
    ScratchPadPopup->Expand(TPOScratchPad::CurrentCellRect(*PODetailGrid, *this));
}

void TPOEntry::LineItemTreeKey()
{
    if (PODetailGrid->SelectedField() == QLatin1String("itemcode"))
        ItemTreeLookup();
}

// --- pickers -------------------------------------------------------------------------------

void TPOEntry::EditLineDescription()
{
    EditOrderLineDescription(this, data_->PODetail, UseRichText, RunDialog);
}

void TPOEntry::EquipmentLookup() { PickEquipment(this, data_->PODetail, RunDialog); }

// --- column entry ----------------------------------------------------------------------------

void TPOEntry::LineColumnEnter(const QString& field)
{
    POLineRules* rules = data_->LineRules.get();
    const TDataSet& lines = data_->PODetail;
    // Entering a column of an empty grid is no entry into a line.
    if (rules == nullptr || !lines.Active() || (lines.IsEmpty() && lines.State() != TDataSetState::dsInsert))
        return;
    if (field == QLatin1String("category"))
        rules->CategoryColumnEnter();
    else if (field == QLatin1String("costcode"))
        rules->CostCodeColumnEnter();
    else if (field == QLatin1String("equipcostcode"))
        rules->EquipCostCodeColumnEnter();
}

// --- colours and row height --------------------------------------------------------------------

void TPOEntry::LineCellColors(const QString& field, const GridRow& row, QColor& text, QColor& background)
{
    (void)background;
    static const QStringList markedRed
        = { "job", "costcode", "equipment", "equipcostcode", "glaccount", "taxgroup" };
    static const QStringList hiddenWhenBlank
        = { "job", "equipment", "equipcostcode", "costcode", "glaccount" };
    const QString name = field.toLower();
    const QString value = row.Value(field).toString();
    if (markedRed.contains(name) && value.trimmed() == LineErrorMarker)
        text = Qt::red;
    // A blank code cell would show only its mask's separators; its font
    // takes the cell's colour so that nothing shows.
    else if (hiddenWhenBlank.contains(name) && value.trimmed().isEmpty())
        text = Qt::transparent;
}

// --- pop-up items -------------------------------------------------------------------------------

bool TPOEntry::EditItemsOffered() const
{
    return PODetailGrid->SelectedField() == QLatin1String("itemcode") && UserHasRight(itemEntryCommand);
}

void TPOEntry::EditItemsClick()
{
    TDataSet& lines = data_->PODetail;
    if (!lines.Active() || (lines.IsEmpty() && lines.State() != TDataSetState::dsInsert))
        return;
    const QString item = lines.FieldByName(QStringLiteral("itemcode")).AsString().trimmed();
    EditRecordModally(QStringLiteral("TItemMaster"), QStringLiteral("Item"), item, this, RunDialog);
    // The line takes the item's figures as they now stand (its most recent
    // cost, units and descriptions).
    data_->LineRules->RereadLineItem();
}

void TPOEntry::DeleteLineClick()
{
    TDataSet& lines = data_->PODetail;
    if (lines.State() == TDataSetState::dsInsert) {
        lines.Cancel();
        return;
    }
    if (!lines.IsEmpty())
        lines.Delete();
}
