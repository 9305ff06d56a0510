// The line grid of return authority entry: columns and their defaults,
// carried columns, pickers, colours, the pop-up menu, notes and the copy of
// an order's lines.
#include "returns/forms/URAEntry.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QLocale>
#include <QMenu>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/GridCaptions.h"
#include "data/GridColumnChoice.h"
#include "data/GridDefaults.h"
#include "data/MoneyFormat.h"
#include "data/UQZDM.h"
#include "data/forms/GridChoices.h"
#include "data/forms/GridHelpers.h"
#include "data/forms/UAttachments.h"
#include "data/forms/UPONoteSelect.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQTXDM.h"
#include "orders/forms/UPOLookup.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/RecordView.h"
#include "platform/settings/Paths.h"
#include "returns/forms/URAEntryCopyPO.h"

namespace {

// The columns whose "ERROR" (a copied code the host did not know) is drawn in red.
const char* const errorColumns[] = { "job", "equipment", "equipcostcode", "costcode", "account", "taxgroup" };

}

// Runs before the constructor opens the data, so the grid is given functions for its lists rather
// than finished lists. The grid's events are wrapped in guarded one by one, as they are plain
// callbacks and not tool bar actions.
void TRAEntry::CreateGrid()
{
    LineGrid = new TDBGrid(this);
    LineGrid->setObjectName(QStringLiteral("RADetailgrid"));
    LineGrid->SetDataSource(&data_->dsRADetail);
    LineGrid->SetLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("RAEntryRADetailgrid"));
    LineGrid->SetPopupMenu(CreateLinePopupMenu());
    LineGrid->SetTitleLines(2);
    LineGrid->TitleButtons = true;
    LineGrid->OnTitleButtonClick
        = [this](const QString& fieldName) { guarded([this, fieldName] { LineTitleClick(fieldName); }); };
    LineGrid->OnColEnter
        = [this](const QString& field) { guarded([this, field] { LineColumnEnter(field); }); };
    LineGrid->OnIndicatorClick = [this] { guarded([this] { RecordViewClick(); }); };
    LineGrid->SetCellColors(&TRAEntry::LineCellColors);
    LineGrid->SetShowFooter(true);
    LineGrid->SetControlType({ QStringLiteral("description;RichEdit;richedit;F") });
    // The signal covers the whole application, so the conditions pick out one case: focus moving
    // from another control of this window into the grid. Switching programs gives a null widget,
    // and a dialog has a different window, so returning from either does not count as entering.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
        // Cell editors are children of the grid, so moving between a cell and its editor stays
        // inside and does not report a new entry.
        const auto inGrid
            = [this](QWidget* widget) { return widget == LineGrid || LineGrid->isAncestorOf(widget); };
        if (from != nullptr && to != nullptr && from->window() == window() && to->window() == window()
            && inGrid(to) && !inGrid(from))
            guarded([this] { data_->LineGridEnter(); });
    });
    // Texts and values run in parallel, both in the order of State.ReturnTypes. A type 3 named
    // DAMAGED gives the text "DAMAGED", tab, "3" and the value "3", which is what the racode field
    // needs.
    LineGrid->SetColumnEditor(QStringLiteral("racode"), std::make_shared<ListColumnEditor>([this] {
        ListChoices choices;
        choices.texts = ReturnTypeChoices(data_->State.ReturnTypes);
        for (const RAReturnType& type : data_->State.ReturnTypes)
            choices.values << QString::number(type.racode);
        return choices;
    }));
    const auto list = [this](const char* field, std::function<ListChoices()> source) {
        LineGrid->SetColumnEditor(
            QLatin1String(field), std::make_shared<ListColumnEditor>(std::move(source), true));
    };
    list("location", [] { return TableChoices(QZDM->Locations, "location", "description"); });
    // Without the host's tax module the list is empty, but the column keeps its editor.
    list("taxgroup", [] {
        return KQTXDM != nullptr ? TableChoices(KQTXDM->TAXGROUPS, "GGROUP", "GDESC") : ListChoices();
    });
    list("uom", [this] {
        ListChoices choices;
        // The units depend on the item of the current line, so they are read for that line and not
        // once for the grid.
        const QString item = data_->RADetail.FieldByName(QStringLiteral("itemcode")).AsString().trimmed();
        TtbTable units(&QZDM->KQDATA);
        units.SetTableName(QStringLiteral("unitsofm"));
        units.SetIndexFieldNames(QStringLiteral("itemcode"));
        units.Open();
        // Without an item there is nothing to limit the range by, and the list stays empty.
        if (item.isEmpty())
            return choices;
        // The range works on the index chosen above: the same item as lower and upper bound leaves
        // just that item's units. The unit text is also the stored value, so both lists are equal.
        units.SetRange({ item }, { item });
        for (units.First(); !units.Eof(); units.Next())
            choices.texts << units.FieldByName(QStringLiteral("alternativeuom")).AsString();
        choices.values = choices.texts;
        return choices;
    });
}

// An empty table in insert state still has the line being typed, which can be shown; an empty
// table at rest has no line.
void TRAEntry::RecordViewClick()
{
    const TDataSet& lines = data_->RADetail;
    if (!lines.Active() || (lines.IsEmpty() && lines.State() != TDataSetState::dsInsert))
        return;
    TRecordView view(lines, LineGrid->Columns(), this);
    RunDialog(view);
}

QMenu* TRAEntry::CreateLinePopupMenu()
{
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Delete Line"), this, [this] { guarded([this] { DeleteLineClick(); }); });
    menu->addAction(
        QStringLiteral("Reset Columns"), this, [this] { guarded([this] { ResetColumnsClick(); }); });
    connect(menu, &QMenu::aboutToShow, menu, [menu] { guarded([menu] { AddGridPopupItems(*menu); }); });
    return menu;
}

// Titles are set in layers: the offered fields first, then the fixed captions, then the company's
// own captions from sysdesc. The order must stay, as a later title replaces an earlier one.
void TRAEntry::PrepareLineFields()
{
    TDataSet& lines = data_->RADetail;
    PrepareOfferedLineFields(lines, EntryGrid::RADetail);
    const std::pair<const char*, const char*> fixed[] = { { "location", "Location" },
        { "quantity", "Quantity" }, { "uom", "UOM" }, { "rate", "Rate" }, { "amount", "Amount" },
        { "description", "Description" }, { "taxgroup", "Tax Group" }, { "taxamount", "Tax" },
        { "ponumber", "PO Number" }, { "account", "Account" }, { "itemcode", "Item Code" } };
    for (const auto& [name, label] : fixed)
        if (TField* field = lines.FindField(QLatin1String(name)))
            field->SetDisplayLabel(QLatin1String(label));
    {
        TtbTable sysdesc(&QZDM->KQDATA);
        sysdesc.SetTableName(QStringLiteral("sysdesc"));
        sysdesc.Open();
        const QString itemCaption = sysdesc.IsEmpty()
            ? QString()
            : sysdesc.FieldByName(QStringLiteral("itemcoden")).AsString().trimmed();
        // A blank caption keeps the fixed one. With "Part No" in itemcoden, the column headed
        // "Item Code" becomes "Part No".
        if (!itemCaption.isEmpty())
            lines.FieldByName(QStringLiteral("itemcode")).SetDisplayLabel(itemCaption);
        if (!sysdesc.IsEmpty())
            for (int i = 1; i <= 4; ++i) {
                const QString caption
                    = sysdesc.FieldByName(QStringLiteral("raduser%1").arg(i)).AsString().trimmed();
                if (!caption.isEmpty())
                    lines.FieldByName(QStringLiteral("rduser%1").arg(i)).SetDisplayLabel(caption);
            }
    }
    TField& racode = lines.FieldByName(QStringLiteral("racode"));
    racode.SetDisplayLabel(QStringLiteral("^Return Type"));
    // Tag 0 puts the field into the group whose visibility ApplyDefaultColumns decides itself; the
    // type name below gets the same tag.
    racode.SetTag(0);
    // The type shows by its name, as its drop-down offers it.
    racode.SetDisplayValues(ReturnTypeChoices(data_->State.ReturnTypes));
    TField& typeName = lines.FieldByName(QStringLiteral("ReturnTypeName"));
    typeName.SetDisplayLabel(QStringLiteral("Type"));
    typeName.SetTag(0);
}

// Whether a column is carried down is read from its title, so there is no separate list to keep up
// to date. The names come in field order, and a title changed by LineTitleClick counts from the
// next call.
QStringList TRAEntry::CarriedLineFields() const
{
    QStringList carried;
    const TDataSet& lines = data_->RADetail;
    for (int i = 0; i < lines.FieldCount(); ++i)
        if (IsCarryDownTitle(lines.Fields(i).DisplayLabel()))
            carried << lines.Fields(i).FieldName();
    return carried;
}

void TRAEntry::ApplyDefaultColumns()
{
    TDataSet& lines = data_->RADetail;
    for (int i = 0; i < lines.FieldCount(); ++i) {
        TField& field = lines.Fields(i);
        // Of the fields with tag 0, only these three are shown and the others hidden. Fields with
        // other tags are not touched by this loop.
        if (field.Tag() == 0)
            field.SetVisible(field.FieldName() == QLatin1String("racode")
                || field.FieldName() == QLatin1String("ReturnTypeName")
                || field.FieldName() == QLatin1String("description"));
    }
    // The file name is looked up regardless of case, since the file system may tell cases apart.
    // If the file does not exist, the list of keys stays empty and the defaults are applied
    // without any.
    const QString path = Paths::FindCaseInsensitive(GridDefaultsFileName(DataFolder));
    QStringList keys;
    if (QFile::exists(path))
        keys = GridDefaultKeys(TIniFile(path), EntryGrid::RADetail);
    ApplyGridDefaults(lines, keys);
    // What goes back and why lead the line.
    int position = 0;
    // The fields move to positions 0 to 3 in the order listed, so each move leaves the ones before
    // it in place.
    for (const char* field : { "racode", "ReturnTypeName", "itemcode", "description" })
        LineGrid->MoveField(QLatin1String(field), position++);
    RebuildGridColumns(*this);
    SaveAndRebuildGridColumns(*this, false);
}

// A stored layout wins over the defaults. Field visibility is then made to match the loaded
// columns, comparing names in lower case because the two sides may differ in case.
void TRAEntry::ShowLineColumns()
{
    if (!LineGrid->LoadLayout()) {
        ApplyDefaultColumns();
        return;
    }
    TDataSet& lines = data_->RADetail;
    QStringList shown;
    for (const GridColumn& column : LineGrid->Columns())
        shown << column.fieldName.toLower();
    for (int i = 0; i < lines.FieldCount(); ++i) {
        TField& field = lines.Fields(i);
        // The return type is always shown.
        field.SetVisible(
            shown.contains(field.FieldName().toLower()) || field.FieldName() == QLatin1String("racode"));
    }
    SaveAndRebuildGridColumns(*this, false);
}

// The stored layout has to go first, or ShowLineColumns could load it again the next time.
void TRAEntry::ResetColumnsClick()
{
    TRegistry().DeleteKey(LineGrid->LayoutKey());
    ApplyDefaultColumns();
}

// The toggle is recorded in the column's title, where CarriedLineFields finds it, and the grid is
// then rebuilt to show it.
void TRAEntry::LineTitleClick(const QString& fieldName)
{
    ToggleCarryDownColumn(*LineGrid, fieldName, EQPresent);
    SaveAndRebuildGridColumns(*this, false);
}

void TRAEntry::LineColumnEnter(const QString& field)
{
    // An empty grid at rest has no line for the rules to work on. During an insert the table may
    // count as empty too, but there the new line exists and the rules apply.
    if (data_->RADetail.IsEmpty() && data_->RADetail.State() == TDataSetState::dsBrowse)
        return;
    RALineRules& rules = *data_->LineRules;
    if (field == QLatin1String("costcode"))
        rules.CostCodeColumnEnter();
    else if (field == QLatin1String("category"))
        rules.CategoryColumnEnter();
    else if (field == QLatin1String("equipcostcode"))
        rules.EquipCostCodeColumnEnter();
}

// Only displays the amounts it is given. They come from the line hook while lines change and from
// the header's stored fields in HeaderChanged.
void TRAEntry::ShowTotals(double amount, double tax)
{
    LineGrid->SetColumnFooter(QStringLiteral("amount"), MoneyText(amount));
    LineGrid->SetColumnFooter(QStringLiteral("taxamount"), MoneyText(tax));
}

// Static, because the grid calls it with all it needs and no window state is involved. The match
// is exact and limited to the listed columns, so "ERROR" in account turns red while the same word
// in description keeps its colour.
void TRAEntry::LineCellColors(const QString& field, const GridRow& row, QColor& text, QColor& background)
{
    const QString value = row.Value(field).toString();
    for (const char* column : errorColumns)
        if (field == QLatin1String(column) && value == kRACodeError)
            text = Qt::red;
    if (field == QLatin1String("job") && value.trimmed().isEmpty())
        text = background;
}

// Deletes the current line without asking here; on an empty grid it does nothing.
void TRAEntry::DeleteLineClick()
{
    if (!data_->RADetail.IsEmpty())
        data_->RADetail.Delete();
}

// --- notes and copy ---------------------------------------------------------------

void TRAEntry::NotesClick()
{
    // The first choice works on the RA as a whole, the second on the current line, and each uses
    // tables linked to its own master record.
    TPONoteSelect select(this, { QStringLiteral("RA Attachments"), QStringLiteral("RA Line Attachments") });
    if (RunDialog(select) != QDialog::Accepted)
        return;
    TtbDatabase* database = data_->RAHeader.Database();
    TtbTable links;
    links.SetDatabase(database);
    TDataSource linksSource(&links);
    if (select.NoteIndex() == 0) {
        // The attachments are tied to the RA by its number, so an RA without one has nothing to
        // link them to.
        if (data_->RANumber().trimmed().isEmpty())
            return;
        links.SetTableName(QStringLiteral("rahatch"));
        links.SetIndexFieldNames(QStringLiteral("ranumber"));
        // The master link restricts the table to the rows of the current RA.
        links.SetMasterSource(&data_->dsRAHeader);
        links.SetMasterFields(QStringLiteral("ranumber"));
        EditRecordAttachments(this, data_->dsRAHeader, linksSource, QStringLiteral("RAHNote"),
            QStringLiteral("Return Authorities - Attachments"), RunDialog);
        return;
    }
    // The line number is the key of both the line's links and its note, so a line without a
    // positive number cannot have either yet.
    if (data_->RADetail.IsEmpty() || data_->RADetail.FieldByName(QStringLiteral("ralineno")).AsLargeInt() <= 0)
        return;
    TtbTable notes;
    notes.SetDatabase(database);
    links.SetTableName(QStringLiteral("radatch"));
    links.SetIndexFieldNames(QStringLiteral("ralineno"));
    links.SetMasterSource(&data_->dsRADetail);
    links.SetMasterFields(QStringLiteral("ralineno"));
    notes.SetTableName(QStringLiteral("radnote"));
    notes.SetIndexFieldNames(QStringLiteral("ralineno"));
    notes.SetMasterSource(&data_->dsRADetail);
    notes.SetMasterFields(QStringLiteral("RAlineno"));
    TDataSource notesSource(&notes);
    notes.Open();
    // The master link leaves only this line's note. If there is none, a record is started and
    // given the line's number; otherwise the existing one is edited.
    if (notes.IsEmpty()) {
        notes.Append();
        notes.FieldByName(QStringLiteral("ralineno"))
            .SetAsInteger(data_->RADetail.FieldByName(QStringLiteral("ralineno")).AsLargeInt());
    } else {
        notes.Edit();
    }
    // The note stays unposted until the dialog is accepted. Cancelling the first time therefore
    // leaves no empty note record behind.
    if (ShowAttachments(this, notesSource, linksSource, QStringLiteral("radNote"),
            QStringLiteral("Return Authorities Line Detail - Attachments"), RunDialog))
        notes.Post();
    else
        notes.Cancel();
}

// PrepareCopy comes before the vendor is read, so the lookup uses the header as it stands
// afterwards. Cancelling the lookup or picking no order ends here with no lines copied.
void TRAEntry::CopyClick()
{
    data_->PrepareCopy();
    TPOOrderLookup lookup(data_->RAHeader.FieldByName(QStringLiteral("vendor")).AsString(), this);
    if (RunDialog(lookup) != QDialog::Accepted || lookup.PickedOrderNumber.isEmpty())
        return;
    TRAEntryCopyPO copy(this, *data_, lookup.PickedOrderNumber);
    // The result is not needed, because the copying takes place inside the dialog when OK is
    // pressed.
    RunDialog(copy);
}
