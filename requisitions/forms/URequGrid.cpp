// The requisition window's line grid: columns and their defaults, editors,
// pictures and colours, keys and help topics, the pop-up menu and sorting.
// The rules of the lines live in the requisition data module.
#include "requisitions/forms/URequ.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStyle>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/GridCaptions.h"
#include "data/GridDefaults.h"
#include "data/ItemPricing.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/forms/FormUtils.h"
#include "data/forms/GridChoices.h"
#include "data/forms/GridHelpers.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UEMDATA.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQGLDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/UKQTXDM.h"
#include "platform/core/Errors.h"
#include "platform/db/Field.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/MemoDialog.h"
#include "requisitions/forms/URequPickers.h"
#include "shell/UserRights.h"

namespace {

// Used for the description editor when the field itself reports no size.
constexpr int descriptionLength = 2048;
const QColor highlight(188, 220, 233);

// The fields the grid's design shows besides the offered columns.
const char* const designColumns[] = { "Source", "LineError", "GenPo", "GenIssue", "description" };

// The left-to-right order of a first layout. LoadDefaultColumns skips names the line table does
// not have.
const char* const designOrder[] = { "Source", "LineError", "vendor", "itemcode", "location", "description",
    "job", "extra", "costcode", "category", "equipment", "equipcostcode", "glaccount", "origqtyordered",
    "unitofmeasure", "unitrate", "origextendedvalue", "GenPo", "GenIssue" };

// Searched from the top without regard to case, the first match winning. Related columns may share
// one topic, as job, extra, costcode and category do. The WBS columns are answered before this
// table is read.
const std::pair<const char*, int> lineHelpContexts[] = {
    { "Source", 6315 },
    { "LineError", 6316 },
    { "GenPo", 6317 },
    { "GenIssue", 6318 },
    { "QtyOnHand", 714 },
    { "vendor", 6319 },
    { "supplieritemcode", 3025 },
    { "ponumber", 6320 },
    { "Estimate", 6321 },
    { "RXPhaseCode", 6325 },
    { "RXItemCode", 6326 },
    { "RXBomClass", 6327 },
    { "RXBomPos", 6328 },
    { "RXLuCode", 6329 },
    { "RxItemCat", 6330 },
    { "LocInJob", 6331 },
    { "job", 1161 },
    { "extra", 1161 },
    { "costcode", 1161 },
    { "category", 1161 },
    { "itemcode", 1162 },
    { "standardtextcode", 1164 },
    { "glaccount", 6322 },
    { "equipment", 6323 },
    { "equipcostcode", 6323 },
    { "taxgroup", 1171 },
    { "unitofmeasure", 1168 },
    { "description", 2722 },
    { "location", 1178 },
    { "origqtyordered", 1167 },
    { "unitrate", 1169 },
    { "origextendedvalue", 1170 },
    { "deliverydate", 6324 },
    { "taxamount", 11121 },
};

// Cell highlight groups: the columns a group colours, the flags that
// highlight the group, and each column's own flag.
struct FlagGroup {
    // Kept in lower case, because the colouring looks a column up by its lower-case name.
    QStringList columns;
    QStringList flags;
    // Runs parallel to columns: the flag at an index belongs to the column at the same index. The
    // order of flags above is free.
    QStringList ownFlags;
    // When set, a column is highlighted by its own flag alone and the group's flags are not
    // consulted.
    bool highlightOnOwnFlagOnly = false;
};

const std::vector<FlagGroup>& flagGroups()
{
    // In the first three groups one flag highlights the whole group, since its codes are valid
    // only together: vjob colours job, extra, costcode and category. Tax group, account and vendor
    // stand alone, so vvendor colours the vendor only.
    static const std::vector<FlagGroup> groups = {
        { { "job", "extra", "costcode", "category" }, { "vjob", "vcostcode", "vcategory", "vextra" },
            { "vjob", "vextra", "vcostcode", "vcategory" } },
        { { "equipment", "equipcostcode" }, { "vequipment", "vequipcostcode" },
            { "vequipment", "vequipcostcode" } },
        { { "itemcode", "location", "unitofmeasure" }, { "vitemcode", "vlocation", "Vuom" },
            { "vitemcode", "vlocation", "Vuom" } },
        { { "taxgroup", "glaccount", "vendor" }, {}, { "vtaxgroup", "vglaccount", "vvendor" }, true },
    };
    return groups;
}

bool sameName(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

}

// --- grid set-up ----------------------------------------------------------------------------

void TRequisition::CreateGrid()
{
    ReqGrid = new TDBGrid(this);
    ReqGrid->setObjectName(QStringLiteral("ReqGrid"));
    ReqGrid->SetDataSource(&dm_->dsReqDetail);
    // LoadLayout reads the stored layout of this key, and ResetColumns1Click deletes it.
    ReqGrid->SetLayoutKey(QStringLiteral("software\\quorvel\\po"), QStringLiteral("reqDetailgrid"));
    POP1 = CreateLinePopupMenu();
    ReqGrid->SetPopupMenu(POP1);
    ReqGrid->SetTitleLines(2);
    ReqGrid->SetMultiSelect(true);
    // A click into the empty grid starts the first line, as in the other entry grids.
    ReqGrid->StartsFirstRow = true;
    ReqGrid->TitleButtons = true;
    ReqGrid->OnTitleButtonClick = [this](const QString& fieldName) {
        guarded([this, fieldName] { ReqGridTitleButtonClick(fieldName); });
    };
    ReqGrid->SetControlType({ QStringLiteral("description;RichEdit;richedit;F"),
        QStringLiteral("GenPo;CheckBox;1;0"), QStringLiteral("GenIssue;CheckBox;1;0") });
    // An optional minus, up to eleven digits and an optional point with up to four decimals: -12.5
    // fits, 1.23456 does not.
    const QString quantity = QStringLiteral("[-]*11[#][.[#][#][#][#]]");
    ReqGrid->SetPictureMask(QStringLiteral("origqtyordered"), quantity);
    ReqGrid->SetPictureMask(QStringLiteral("unitrate"), quantity);
    ReqGrid->SetPictureMask(QStringLiteral("origextendedvalue"), QStringLiteral("[-]*8[#][.]*4[#]"));
    ReqGrid->SetCellColors(&TRequisition::ReqGridCalcCellColors);
    // A vendor the host lacks goes to the host's vendor entry and the change
    // is given up: the cell keeps the code, so that back from the host the
    // clerk takes it with Tab instead of typing it twice.
    ReqGrid->KeepTypingAfterSilentRefusal(QStringLiteral("vendor"));
    // The state columns show a picture chosen by their value.
    QStyle* look = style();
    // The picture functions below copy these icons, because they are called long after CreateGrid
    // has returned.
    const QIcon entered = look->standardIcon(QStyle::SP_FileIcon);
    const QIcon processed = look->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon valid = look->standardIcon(QStyle::SP_DialogYesButton);
    const QIcon invalid = look->standardIcon(QStyle::SP_MessageBoxCritical);
    const QIcon ordered = look->standardIcon(QStyle::SP_DriveNetIcon);
    const QIcon issued = look->standardIcon(QStyle::SP_DirIcon);
    ReqGrid->SetColumnPicture(QStringLiteral("Source"), [=](const GridRow& row) {
        return row.Value(QStringLiteral("Source")).toInt() == 5 ? processed : entered;
    });
    // 1 marks a valid line and 2 a faulty one; any other value leaves the cell without a picture.
    ReqGrid->SetColumnPicture(QStringLiteral("LineError"), [=](const GridRow& row) {
        switch (row.Value(QStringLiteral("LineError")).toInt()) {
        case 1:
            return valid;
        case 2:
            return invalid;
        default:
            return QIcon();
        }
    });
    ReqGrid->SetColumnPicture(QStringLiteral("linestatus"), [=](const GridRow& row) {
        switch (row.Value(QStringLiteral("linestatus")).toInt()) {
        case 2:
            return ordered;
        case 3:
            return issued;
        default:
            return QIcon();
        }
    });
    // The grid reports only the column being entered, so the exit of the previous one is run from
    // here, before the new column's entry. The new name is stored between the two: if the exit
    // step throws, the old column stays on record and its exit runs again at the next move.
    ReqGrid->OnColEnter = [this](const QString& field) {
        guarded([this, field] {
            if (!enteredField_.isEmpty())
                ReqGridColExit(enteredField_);
            enteredField_ = field;
            ReqGridColEnter(field);
        });
    };
    ReqGrid->OnDblClick = [this] { guarded([this] { ReqGridIButtonClick(); }); };
    // Only a move from another control of this window enters the grid.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
        // Cell editors are children of the grid, so moving between a cell and its editor is no
        // entry. Qt passes a null widget when the application gains or loses the focus, and
        // dialogs are windows of their own, so coming back from either does not run ReqGridEnter
        // again.
        const auto inGrid
            = [this](QWidget* widget) { return widget == ReqGrid || ReqGrid->isAncestorOf(widget); };
        if (from != nullptr && to != nullptr && from->window() == window() && to->window() == window()
            && inGrid(to) && !inGrid(from))
            guarded([this] { ReqGridEnter(); });
    });
    SetUpColumnEditors();
}

QMenu* TRequisition::CreateLinePopupMenu()
{
    auto* menu = new QMenu(this);
    // Wraps each command in guarded, so an exception from a command is dealt with there and does
    // not escape into Qt's event loop.
    const auto add = [this, menu](const QString& caption, auto slot) {
        return menu->addAction(caption, this, [slot] { guarded(slot); });
    };
    // The items kept in members are those whose text, state or visibility changes each time the
    // menu opens; the others stay as created here.
    EditSelectedItem = add(QStringLiteral("Edit Selected"), [this] { EditSelectedLines(); });
    ClearSelectionItem = add(QStringLiteral("Clear Selection"), [this] { DeselectAllLines(); });
    DeleteLineItem = add(QStringLiteral("&Delete Line"), [this] { DeleteLineClick(); });
    add(QStringLiteral("&Show/Hide Completed Lines"), [this] { ShowCompletedClick(); });
    add(QStringLiteral("&Copy Current Line   "), [this] { CopylineClick(); });
    EditItemItem = add(QStringLiteral("Edit Item"), [this] { EditItemClick(); });
    add(QStringLiteral("&Apply This Code"), [this] { ApplyCodeClick(); });
    // The column is read when the command is chosen, not when the menu is built. SortLines takes 1
    // for the plain sort and 2 for the inverted one.
    SortItem
        = add(QStringLiteral("Sort &By This Column"), [this] { SortLines(ReqGrid->SelectedField(), 1); });
    InvertSortItem = add(
        QStringLiteral("Invert Sort By This Column"), [this] { SortLines(ReqGrid->SelectedField(), 2); });
    add(QStringLiteral("Switch Total Bars"), [this] { SwitchTotalBars1Click(); });
    add(QStringLiteral("Reset Columns"), [this] { ResetColumns1Click(); });
    // Two separate guarded calls, so trouble in preparing the window's own items does not keep the
    // general grid items out of the menu.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        guarded([this] { POP1Popup(); });
        guarded([menu] { AddGridPopupItems(*menu); });
    });
    return menu;
}

void TRequisition::SetUpColumnEditors()
{
    // Gives the editor a function instead of a finished list, so the entries can depend on the
    // line that is current when it is called.
    const auto list = [this](const char* field, std::function<ListChoices()> source) {
        ReqGrid->SetColumnEditor(
            QLatin1String(field), std::make_shared<ListColumnEditor>(std::move(source), true));
    };
    // The extras of the line's job only, when the line has a job.
    list("extra", [this] {
        // Host modules may be missing. The column then gets an empty list, as the account, tax
        // group and work order columns do below.
        if (KQJCDM == nullptr)
            return ListChoices();
        // The line's job is brought into the host's format before it is compared with XJOB.
        // Padding and case do not count, and a blank job lets the extras of all jobs through.
        const QString job = FormatJob(dm_->ReqDetail.FieldByName(QStringLiteral("job")).AsString());
        return TableChoices(KQJCDM->EXTRAS, "EXTRA", "XDESC", [&job](const TDataSet& extra) {
            return IsBlank(job)
                || extra.FieldByName(QStringLiteral("XJOB"))
                       .AsString()
                       .trimmed()
                       .compare(job.trimmed(), Qt::CaseInsensitive)
                == 0;
        });
    });
    list("equipcostcode", [] { return EquipCostCodeChoices(); });
    list("glaccount", [] {
        return KQGLDM != nullptr ? TableChoices(KQGLDM->GLACCOUNTS, "AACCT", "ATITLE") : ListChoices();
    });
    list("taxgroup", [] {
        return KQTXDM != nullptr ? TableChoices(KQTXDM->TAXGROUPS, "GGROUP", "GDESC") : ListChoices();
    });
    // The units depend on the item of the current line, so the item code is read at each call.
    list("unitofmeasure", [this] {
        return ItemUnitChoices(dm_->ReqDetail.FieldByName(QStringLiteral("itemcode")).AsString());
    });
    list("location", [] { return TableChoices(QZDM->Locations, "location", "description"); });
    list("standardtextcode", [] { return TableChoices(QZDM->StdText, "stdtextcode", "stdtextdecription"); });
    list("emwoid", [] {
        return EMPresent && EMDATA != nullptr ? TableChoices(EMDATA->WoHeader, "wonumber", "wodesc")
                                              : ListChoices();
    });
}

// The line fields as the grid offers them: labels and tags set by the data
// module's captions, code masks, and the design's columns.
void TRequisition::PrepareLineFields()
{
    TDataSet& lines = dm_->ReqDetail;
    SetLineEditMasks(lines);
    // Comes before the loop, which reads the tags: with tag 0 the work order column is treated as
    // not offered and is hidden.
    if (TField* workOrder = lines.FindField(QStringLiteral("emwoid")))
        workOrder->SetTag(EMPresent ? 3 : 0);
    for (int i = 0; i < lines.FieldCount(); ++i) {
        TField& field = lines.Fields(i);
        // A tag other than 0 marks a column the user may show or hide, and its visibility is left
        // alone. Untagged fields show only if they belong to the design.
        if (field.Tag() != 0)
            continue;
        const bool design = std::any_of(std::begin(designColumns), std::end(designColumns),
            [&](const char* name) { return sameName(field.FieldName(), name); });
        field.SetVisible(design);
    }
    StripCarryDownMarks();
}

// Carry-down marks live only while the window is open.
void TRequisition::StripCarryDownMarks()
{
    // A mark is a leading asterisk in the label, so "*Job" becomes "Job". One asterisk is removed
    // per field.
    TDataSet& lines = dm_->ReqDetail;
    for (int i = 0; i < lines.FieldCount(); ++i) {
        TField& field = lines.Fields(i);
        if (field.DisplayLabel().startsWith(QLatin1Char('*')))
            field.SetDisplayLabel(field.DisplayLabel().mid(1));
    }
}

void TRequisition::ShowLineColumns()
{
    // Without a stored layout the default columns are set up, and nothing below applies.
    if (!ReqGrid->LoadLayout()) {
        LoadDefaultColumns();
        return;
    }
    TDataSet& lines = dm_->ReqDetail;
    // Collected before any visibility changes, in lower case so that the spelling of a stored name
    // does not matter.
    QStringList shown;
    for (const GridColumn& column : ReqGrid->Columns())
        shown << column.fieldName.toLower();
    for (int i = 0; i < lines.FieldCount(); ++i) {
        TField& field = lines.Fields(i);
        // A field that is neither offered nor part of the design stays hidden even if the stored
        // layout names it. A layout saved with the work order column does not bring it back once
        // its tag is 0, so PrepareLineFields has to set the tags first.
        const bool withdrawn = field.Tag() == 0
            && !std::any_of(std::begin(designColumns), std::end(designColumns),
                [&](const char* name) { return sameName(field.FieldName(), name); });
        field.SetVisible(!withdrawn && shown.contains(field.FieldName().toLower()));
    }
    SaveAndRebuildGridColumns(*this, false);
}

void TRequisition::LoadDefaultColumns()
{
    TDataSet& lines = dm_->ReqDetail;
    // The first layout reads from the line's state over its vendor and item
    // to its codes and amounts; the code families stay side by side.
    int position = 0;
    // The position moves on only for fields that exist, so a missing one leaves no gap: without
    // extra, costcode takes position 7 instead of 8.
    for (const char* field : designOrder)
        if (lines.FindField(QLatin1String(field)) != nullptr)
            ReqGrid->MoveField(QLatin1String(field), position++);
    ApplyGridDefaults(
        lines, GridDefaultKeys(TIniFile(GridDefaultsFileName(DataFolder)), EntryGrid::ReqDetail));
    RebuildGridColumns(*this);
    SaveAndRebuildGridColumns(*this, false);
}

void TRequisition::ResetColumns1Click()
{
    // Deleted first, because LoadDefaultColumns saves the new layout at its end.
    TRegistry().DeleteKey(ReqGrid->LayoutKey());
    TDataSet& lines = dm_->ReqDetail;
    // Hides the offered columns so that the defaults decide afresh which of them show. Untagged
    // fields, the design columns among them, keep their visibility.
    for (int i = 0; i < lines.FieldCount(); ++i)
        if (lines.Fields(i).Tag() != 0)
            lines.Fields(i).SetVisible(false);
    LoadDefaultColumns();
}

void TRequisition::ReqGridTitleButtonClick(const QString& fieldName)
{
    // The layout is saved and the columns are rebuilt after the switch, so that the title shows
    // the column's new state.
    ToggleCarryDownColumn(*ReqGrid, fieldName, EQPresent);
    SaveAndRebuildGridColumns(*this, false);
}

// --- the view of the rules -----------------------------------------------------------------------

void TRequisition::ClearLineSelection()
{
    // Can be called while the window has no grid yet; there is nothing to clear then.
    if (ReqGrid != nullptr)
        ReqGrid->ClearSelection();
}

void TRequisition::DeselectAllLines() { ClearLineSelection(); }

void TRequisition::FocusLineColumn(const QString& field)
{
    // Looks the field up to get its own spelling of the name. An unknown name leaves the selected
    // column as it is, and the grid still takes the focus.
    if (TField* line = dm_->ReqDetail.FindField(field))
        ReqGrid->SetSelectedField(line->FieldName());
    ReqGrid->setFocus();
}

void TRequisition::ShowLineColumn(const QString& field)
{
    // Does nothing for an unknown field or for one that already has a column. Otherwise the field
    // must be visible before the columns are rebuilt, as they are made from the visible fields.
    TField* line = dm_->ReqDetail.FindField(field);
    if (line == nullptr || ReqGrid->Model().ColumnOf(line->FieldName()) >= 0)
        return;
    line->SetVisible(true);
    RebuildGridColumns(*this);
}

void TRequisition::RepaintGrid()
{
    if (ReqGrid != nullptr)
        ReqGrid->update();
}

void TRequisition::SuspendGridUpdates(bool suspended)
{
    // Works on the line table, not on the grid, so other controls bound to the lines rest as well.
    // Each call with true needs a later one with false.
    if (suspended)
        dm_->ReqDetail.DisableControls();
    else
        dm_->ReqDetail.EnableControls();
}

// --- entering the grid and its columns ---------------------------------------------------------

bool TRequisition::GridHasFocus() const
{
    // Qt's focusWidget() names the child that last took the focus in this window, even while
    // another window is active. The answer thus stays true while a dialog is open over the grid.
    const QWidget* focused = focusWidget();
    return focused != nullptr && (focused == ReqGrid || ReqGrid->isAncestorOf(focused));
}

void TRequisition::ReqGridEnter()
{
    TDataSet& header = dm_->ReqHeader;
    if (IsBlank(header.FieldByName(QStringLiteral("requisitionno")).AsString())) {
        // The click into the empty grid may already have started a first line. It is cancelled
        // before the warning, since it has no requisition to belong to.
        if (dm_->ReqDetail.State() == TDataSetState::dsInsert)
            dm_->ReqDetail.Cancel();
        dialogs().warning(QStringLiteral("Requisition Number can not be blank"));
        ReqLst->setFocus();
        return;
    }
    // Stores the header before work on the lines begins, so that they have a stored requisition
    // behind them.
    if (header.State() != TDataSetState::dsBrowse)
        header.Post();
}

void TRequisition::ReqGridColEnter(const QString& field)
{
    // Runs before the test for a line, so the sort commands fit the column in an empty grid too.
    ShowSortCommands(field);
    TDataSet& lines = dm_->ReqDetail;
    if (!lines.Active() || (lines.IsEmpty() && lines.State() != TDataSetState::dsInsert))
        return;
    // Reads the field at each call, so a test further down sees values filled in above it.
    const auto text
        = [&lines](const char* name) { return lines.FieldByName(QLatin1String(name)).AsString(); };
    if (sameName(field, "category")) {
        dm_->EnsureLineEdit();
        if (!IsBlank(text("costcode")) && text("description").trimmed().isEmpty() && KQJCDM != nullptr) {
            // A table of its own over the cost code file, so the search does not move the shared
            // costcodes table that others may be reading.
            TtbTable codes(KQJCDM->costcodes.Database());
            codes.SetTableName(KQJCDM->costcodes.TableName());
            codes.SetReadOnly(true);
            codes.Open();
            // The three values stand in the order of the named key fields and are in the host's
            // format. Only an empty description is filled; one already entered is kept.
            if (codes.Locate(QStringLiteral("PJOB;PEXTRA;PHASE"),
                    QVariantList { FormatJob(text("job")), FormatExtra(text("extra")),
                        FormatCostCode(text("costcode")) },
                    loCaseInsensitive))
                lines.FieldByName(QStringLiteral("description"))
                    .SetAsString(codes.FieldByName(QStringLiteral("PDESC")).AsString().trimmed());
        }
        // Offers the vendor's default category only when a cost code is set and the category is
        // still blank, so a typed category is not replaced.
        if (IsBlank(text("category")) && !IsBlank(text("costcode"))) {
            const QString category
                = KQAPDM != nullptr ? KQAPDM->VendorDefaultCategory(text("vendor"), QString()) : QString();
            if (!IsBlank(category))
                lines.FieldByName(QStringLiteral("category")).SetAsString(category);
        }
    } else if (sameName(field, "equipcostcode")) {
        // Needs an item and an equipment code and a cost code that is still blank; otherwise
        // passing through the column changes nothing.
        if (!IsBlank(text("itemcode")) && IsBlank(text("equipcostcode")) && !IsBlank(text("equipment"))
            && KQEQDM != nullptr) {
            const QString code = ItemDefaultEqCostCode(*QZDM, text("itemcode"), QString());
            TtbTable standard(KQEQDM->EQSTDCOSTCODES.Database());
            standard.SetTableName(KQEQDM->EQSTDCOSTCODES.TableName());
            standard.SetReadOnly(true);
            standard.Open();
            // The item's default is taken only if the host's standard cost codes contain it. The
            // line goes into edit only after that, so a failed search leaves it untouched.
            if (!IsBlank(code) && standard.Locate(QStringLiteral("SCCODE"), code, loCaseInsensitive)) {
                dm_->EnsureLineEdit();
                lines.FieldByName(QStringLiteral("equipcostcode")).SetAsString(code);
            }
        }
    }
}

void TRequisition::ReqGridColExit(const QString& field)
{
    TDataSet& lines = dm_->ReqDetail;
    // Called with the column that was just left; only the item column has something to do on
    // leaving.
    if (!sameName(field, "itemcode") || !lines.Active() || lines.IsEmpty())
        return;
    const QString item = lines.FieldByName(QStringLiteral("itemcode")).AsString();
    // A description that is already there wins over the item's own text.
    if (IsBlank(item) || !lines.FieldByName(QStringLiteral("description")).AsString().trimmed().isEmpty())
        return;
    TtbTable& items = QZDM->Items;
    if (!items.Active())
        items.Open();
    // Searches the shared Items table and so moves its current record. An item that is not found
    // leaves the line as it is and out of edit.
    if (items.Locate(QStringLiteral("itemcode"), item, loCaseInsensitive)) {
        dm_->EnsureLineEdit();
        lines.FieldByName(QStringLiteral("description"))
            .SetAsString(items.FieldByName(QStringLiteral("itemdescription")).AsString());
    }
}

void TRequisition::ShowSortCommands(const QString& field)
{
    // Tool bar and pop-up menu are switched together, so both offer sorting for the same columns.
    const bool sortable = TRequDM::IsSortableField(field);
    SortAscendingAction->setVisible(sortable);
    SortDescendingAction->setVisible(sortable);
    SortItem->setVisible(sortable);
    InvertSortItem->setVisible(sortable);
}

// --- keys -----------------------------------------------------------------------------------------

int TRequisition::LineColumnHelpContext(const QString& field)
{
    // Tested first by prefix, so WBS1 and WBS12 both give 6332 without entries in the table.
    if (field.startsWith(QLatin1String("WBS"), Qt::CaseInsensitive))
        return 6332;
    for (const auto& [name, context] : lineHelpContexts)
        if (sameName(field, name))
            return context;
    // No column topic; LineHelpKey then turns to the help topic of the window.
    return 0;
}

void TRequisition::LineHelpKey()
{
    const int context = LineColumnHelpContext(ReqGrid->SelectedField());
    ShowHelpContext(context > 0 ? context : property("helpContext").toInt());
}

void TRequisition::LineColumnF4()
{
    const QString field = ReqGrid->SelectedField();
    if (field.isEmpty())
        return;
    // Columns with a picker dialog of their own. A name not listed here falls through to the
    // description editor or to the drop-down list of the cell.
    const std::pair<const char*, void (ReqLinePickers::*)()> pickers[] = {
        { "job", &ReqLinePickers::LookupJob },
        { "costcode", &ReqLinePickers::LookupCostCode },
        { "category", &ReqLinePickers::LookupCategory },
        { "itemcode", &ReqLinePickers::LookupItem },
        { "vendor", &ReqLinePickers::LookupVendor },
    };
    for (const auto& [name, open] : pickers)
        if (sameName(field, name)) {
            ((*pickers_).*open)();
            return;
        }
    if (sameName(field, "description")) {
        EditLineDescription();
        return;
    }
    // Opens the list set up for the column in SetUpColumnEditors, where there is one.
    ReqGrid->DropDownCurrentCell();
}

void TRequisition::EditLineDescription()
{
    // The line must be in edit before the description is touched, as the blank below is written
    // before the editor opens.
    dm_->EnsureLineEdit();
    TField& description = dm_->ReqDetail.FieldByName(QStringLiteral("description"));
    if (description.AsString().isEmpty())
        description.SetAsString(QStringLiteral(" "));
    // The length comes from the field where it has one, and from the constant otherwise.
    TMemoDialog editor(QStringLiteral("Description"), UseRichText,
        description.Size() > 0 ? description.Size() : descriptionLength, this);
    editor.SetText(description.AsString());
    if (RunDialog(editor) == QDialog::Accepted)
        description.SetAsString(editor.Text());
}

// --- colours ---------------------------------------------------------------------------------------

void TRequisition::ReqGridCalcCellColors(
    const QString& field, const GridRow& row, QColor& text, QColor& background)
{
    // These two columns show amounts: below zero the text turns red, while zero and above keep the
    // usual colour. They belong to no flag group, so the work ends here.
    if (sameName(field, "EstVar") || sameName(field, "QtyOnHand")) {
        if (row.Value(field).toDouble() < 0)
            text = Qt::red;
        return;
    }
    const auto flag = [&row](const QString& name) { return row.Value(name).toBool(); };
    for (const FlagGroup& group : flagGroups()) {
        // The index found here also picks the column's own flag. A column that is in no group
        // leaves the loop with its colours unchanged.
        const qsizetype index = group.columns.indexOf(field.toLower());
        if (index < 0)
            continue;
        const bool own = flag(group.ownFlags.at(index));
        // With vjob alone set, the job cell gets the highlight and red text, the costcode cell
        // only the highlight, and an empty extra cell keeps the window colour.
        const bool highlighted
            = group.highlightOnOwnFlagOnly ? own : std::any_of(group.flags.begin(), group.flags.end(), flag);
        // A blank cell keeps the window colour.
        if (row.Text(field).trimmed().isEmpty())
            background = QApplication::palette().color(QPalette::Base);
        else if (highlighted)
            background = highlight;
        // The grid draws one font: the cell at fault shows its text in red.
        if (own)
            text = Qt::darkRed;
        return;
    }
}

// --- the pop-up menu and the line commands ------------------------------------------------------

void TRequisition::POP1Popup()
{
    const QString field = ReqGrid->SelectedField();
    // Either right is enough, but the command also needs the item column to be the selected one.
    EditItemItem->setEnabled((UserHasRight(QStringLiteral("po8")) || UserHasRight(QStringLiteral("ic9")))
        && sameName(field, "itemcode"));
    const bool selection = !ReqGrid->SelectedRows().empty();
    // The same item deletes one line or several, so its caption tells which; DeleteLineClick
    // passes the selected rows in both cases.
    DeleteLineItem->setText(selection ? QStringLiteral("&Delete Selected") : QStringLiteral("&Delete Line"));
    ClearSelectionItem->setVisible(selection);
    EditSelectedItem->setVisible(selection);
    // Shows the title the user sees, or the field name when the line table has no such field.
    QString label = field;
    if (const TField* line = dm_->ReqDetail.FindField(field))
        label = line->DisplayLabel();
    SortItem->setText(QStringLiteral("Sort on ") + label + QStringLiteral(" field"));
    InvertSortItem->setText(QStringLiteral("Invert Sort on ") + label + QStringLiteral(" field"));
    ShowSortCommands(field);
}

void TRequisition::ShowCompletedClick()
{
    // Settles a pending edit before the filter changes, because the current line may drop out of
    // view.
    dm_->ReqDetail.CheckBrowseMode();
    // Turns the filter to the opposite of its present state, so the same command hides and shows
    // the lines.
    dm_->FilterProcessedLines(!dm_->ReqDetail.Filtered());
}

void TRequisition::CopylineClick() { dm_->CopyLine(); }

void TRequisition::ApplyCodeClick() { dm_->ApplyThisCode(ReqGrid->SelectedField()); }

void TRequisition::SortLines(const QString& field, int direction)
{
    // Tests the field again, because hiding the menu items alone does not stop a call with a field
    // that cannot be sorted.
    if (!TRequDM::IsSortableField(field))
        return;
    const HourglassCursor hourglass;
    GaugeLabel->setText(QStringLiteral("Sorting"));
    GaugeLabel->show();
    // An empty range makes Qt show a busy bar, as the number of steps in a sort is not known.
    Gauge->setRange(0, 0);
    Gauge->show();
    // Hides the caption and the bar on each way out, including when an exception leaves the
    // function.
    struct HideGauge {
        TRequisition& window;
        ~HideGauge()
        {
            window.GaugeLabel->hide();
            window.Gauge->hide();
        }
    } hide { *this };
    try {
        dm_->SortRequisitionLines(field, direction);
    } catch (const EAbort&) {
        // An abort travels on without a message. This handler must stay before the general one,
        // which would otherwise report it as an error.
        throw;
    } catch (const Exception& error) {
        dialogs().error(
            QStringLiteral("The lines could not be sorted and are shown in their previous order.\n")
            + error.message());
    }
}
