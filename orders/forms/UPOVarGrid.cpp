// The line grid of change-order entry: columns and their captions, the
// company's default columns (PO.ini "POVarDetail"), carried columns, the
// pop-up menu, pickers, help topics, the scratch pad and the notes.
#include "orders/forms/UPOVar.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/GridCaptions.h"
#include "data/GridColumnChoice.h"
#include "data/GridDefaults.h"
#include "data/MoneyFormat.h"
#include "data/UQZDM.h"
#include "data/forms/GridChoices.h"
#include "data/forms/GridHelpers.h"
#include "data/forms/OrderLineNotes.h"
#include "data/forms/UAttachments.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQTXDM.h"
#include "orders/forms/LinePickers.h"
#include "orders/forms/UCONoteSelect.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Paths.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/KeyPreview.h"

namespace {

// The captions of the change columns; the other line fields keep the order
// grid's words (PrepareOfferedLineFields).
const std::pair<const char*, const char*> changeColumnLabels[] = {
    { "qtythistran", "CO Qty" },
    { "thistranunitrate", "Unit Rate" },
    { "valuethistran", "CO Value" },
    { "uomthistran", "CO UOM" },
    { "convfactthistran", "Conversion Factor" },
    { "unitofmeasure", "Original UOM" },
    { "RevQty", "Rev Qty" },
    { "RevVal", "Rev Value" },
    { "COTaxValue", "CO Tax Value" },
    { "RevTaxVal", "RevTax Value" },
    { "povarid", "Change Order ID" },
    { "polineno", "Scratch Pad" },
    { "description", "Description" },
    { "taxgroup", "Tax Group" },
    { "taxrate", "Tax Percent" },
    { "glaccount", "Account" },
    { "standardtextcode", "Std Text" },
    { "deliverydate", "Delivery Date" },
    { "requisitionno", "Requisition No" },
    { "supplieritemcode", "Vendor Item Code" },
    { "location", "Location" },
};

// A view of a note or attachment file tied to the current row of source
// by the given fields.
void tieTo(TtbTable& table, const char* file, const char* fields, TDataSource& source)
{
    // The same field list serves as the index and as the master link, so each name has to exist in
    // both tables. With "ponumber;povarno" the table holds just the rows of the source's current
    // change order. The table is set up here but not opened.
    table.SetDatabase(&QZDM->KQDATA);
    table.SetTableName(QLatin1String(file));
    table.SetIndexFieldNames(QLatin1String(fields));
    table.SetMasterSource(&source);
    table.SetMasterFields(QLatin1String(fields));
}

}

// Has to run before the other grid methods here, since they use PODetGrid and the popup menu uses
// ReversalAction. Lines reach the grid through dspodetail; title clicks and column changes go back
// through guarded steps.
void TPOVar::CreateGrid()
{
    PODetGrid = new TDBGrid(this);
    PODetGrid->setObjectName(QStringLiteral("PODetGrid"));
    PODetGrid->SetDataSource(&data_->dspodetail);
    // ShowLineColumns loads the layout stored under this key and ResetColumnsClick deletes it, so
    // a changed key would lose the columns users have arranged.
    PODetGrid->SetLayoutKey(QStringLiteral("software\\quorvel\\po"), QStringLiteral("POVarPODetailGrid"));
    PODetGrid->SetPopupMenu(CreateLinePopupMenu());
    PODetGrid->SetTitleLines(2);
    PODetGrid->TitleButtons = true;
    PODetGrid->OnTitleButtonClick
        = [this](const QString& fieldName) { guarded([this, fieldName] { LineTitleClick(fieldName); }); };
    PODetGrid->OnColEnter
        = [this](const QString& field) { guarded([this, field] { data_->LineColumnEnter(field); }); };
    PODetGrid->SetShowFooter(true);
    PODetGrid->SetControlType({ QStringLiteral("description;RichEdit;richedit;F") });
    // Both masks take an optional minus, up to eleven digits and up to four decimals: -12.5 fits,
    // 1.23456 does not.
    PODetGrid->SetPictureMask(QStringLiteral("qtythistran"), QStringLiteral("[-]*11[#][.[#][#][#][#]]"));
    PODetGrid->SetPictureMask(QStringLiteral("thistranunitrate"), QStringLiteral("[-]*11[#][.[#][#][#][#]]"));
    // The signal covers the whole application, so the handler filters it. Only a move from another
    // control of this window into the grid counts as entering; coming back from another window or
    // a dialog does not, nor does a move between the grid and its own cell editor.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
        const auto inGrid
            = [this](QWidget* widget) { return widget == PODetGrid || PODetGrid->isAncestorOf(widget); };
        if (from != nullptr && to != nullptr && from->window() == window() && to->window() == window()
            && inGrid(to) && !inGrid(from))
            guarded([this] { data_->LineGridEnter(); });
    });
    // Takes a function instead of a finished list, so that the choices can depend on the current
    // line, as those of uomthistran do.
    const auto list = [this](const char* field, std::function<ListChoices()> source) {
        PODetGrid->SetColumnEditor(
            QLatin1String(field), std::make_shared<ListColumnEditor>(std::move(source), true));
    };
    list("location", [] { return TableChoices(QZDM->Locations, "location", "description"); });
    // The tax module may not exist, in which case the column offers an empty list.
    list("taxgroup", [] {
        return KQTXDM != nullptr ? TableChoices(KQTXDM->TAXGROUPS, "GGROUP", "GDESC") : ListChoices();
    });
    // Offers the alternative units of the current line's item; a line without an item code gets no
    // choices.
    list("uomthistran", [this] {
        ListChoices choices;
        const QString item = data_->podetail.FieldByName(QStringLiteral("itemcode")).AsString().trimmed();
        if (item.isEmpty())
            return choices;
        // A table of its own keeps the range set below off any other user of unitsofm.
        TtbTable units(&QZDM->KQDATA);
        units.SetTableName(QStringLiteral("unitsofm"));
        units.SetIndexFieldNames(QStringLiteral("itemcode"));
        units.Open();
        // Equal lower and upper bounds leave just the rows of this one item.
        units.SetRange({ item }, { item });
        for (units.First(); !units.Eof(); units.Next())
            choices.texts << units.FieldByName(QStringLiteral("alternativeuom")).AsString();
        // The text shown is also the value stored; there is no separate code for a unit.
        choices.values = choices.texts;
        return choices;
    });
}

// Each item runs inside guarded. ReversalAction is kept as a member because its state is set again
// whenever the menu opens.
QMenu* TPOVar::CreateLinePopupMenu()
{
    auto* menu = new QMenu(this);
    ReversalAction = menu->addAction(QStringLiteral("Create Reversal Line"), this,
        [this] { guarded([this] { CreateReversalLineClick(); }); });
    menu->addAction(QStringLiteral("Delete Line"), this, [this] { guarded([this] { DeleteLineClick(); }); });
    menu->addAction(QStringLiteral("Notes"), this, [this] { guarded([this] { NotesClick(); }); });
    menu->addAction(
        QStringLiteral("Reset Columns"), this, [this] { guarded([this] { ResetColumnsClick(); }); });
    menu->addAction(
        QStringLiteral("Switch Totals Bar"), this, [this] { guarded([this] { SwitchTotalsBar(); }); });
    // Whether a line can be reversed depends on the data at that moment, so it is asked when the
    // menu opens and not when it is built.
    connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
        ReversalAction->setEnabled(data_->CanCreateReversalLine());
        guarded([menu] { AddGridPopupItems(*menu); });
    });
    return menu;
}

// The order matters: the shared preparation sets the order grid's words first, the change captions
// then overwrite theirs, and the carry-down marks are stripped last, whichever step the caption
// came from.
void TPOVar::PrepareLineFields()
{
    TDataSet& lines = data_->podetail;
    PrepareOfferedLineFields(lines, EntryGrid::POVarDetail);
    // A field missing from the dataset is passed over, so the table may list more names than the
    // lines have.
    for (const auto& [name, label] : changeColumnLabels)
        if (TField* field = lines.FindField(QLatin1String(name)))
            field->SetDisplayLabel(QLatin1String(label));
    // No column starts as a carry-down column.
    for (int i = 0; i < lines.FieldCount(); ++i) {
        // The carry-down mark is a leading asterisk in the caption: "*Location" becomes
        // "Location". Without this, CarriedFields could report columns nobody has chosen.
        TField& field = lines.Fields(i);
        if (field.DisplayLabel().startsWith(QLatin1Char('*')))
            field.SetDisplayLabel(field.DisplayLabel().mid(1));
    }
    // Without tax the five tax columns are withdrawn from the lines altogether, not just hidden.
    if (!TaxInUse())
        for (const char* name : { "taxgroup", "taxrate", "taxamount", "COTaxValue", "RevTaxVal" })
            WithdrawLineField(lines, QLatin1String(name));
    // The change order that added a line is always shown, outside the column choice.
    lines.FieldByName(QStringLiteral("povarid")).SetTag(0);
    // Rates and values show as money does everywhere (data/MoneyFormat); the
    // tax rate, a percentage, with two decimals as order entry shows it.
    if (TField* taxRate = lines.FindField(QStringLiteral("taxrate")))
        taxRate->SetDisplayFormat(QStringLiteral("0.00"));
}

// Sets the columns from nothing: the fields outside the column choice first, then the company's
// defaults, then the two leading columns.
void TPOVar::ApplyIniColumns()
{
    TDataSet& lines = data_->podetail;
    for (int i = 0; i < lines.FieldCount(); ++i) {
        TField& field = lines.Fields(i);
        // A zero tag marks a field outside the column choice. Of these only description and
        // povarid show, which is why PrepareLineFields sets the tag of povarid to 0.
        if (field.Tag() == 0)
            field.SetVisible(field.FieldName() == QLatin1String("description")
                || field.FieldName() == QLatin1String("povarid"));
    }
    // The name is matched without regard to case, for file systems that tell the cases apart. If
    // the file does not exist, keys stays empty and the defaults are applied with that empty list.
    const QString path = Paths::FindCaseInsensitive(GridDefaultsFileName(DataFolder));
    QStringList keys;
    if (QFile::exists(path))
        keys = GridDefaultKeys(TIniFile(path), EntryGrid::POVarDetail);
    ApplyGridDefaults(lines, keys);
    // Why the line is there leads it.
    int position = 0;
    // Moved after the defaults are applied, so povarid ends at position 0 and description at 1
    // whatever the company's list says.
    for (const char* field : { "povarid", "description" })
        PODetGrid->MoveField(QLatin1String(field), position++);
    RebuildGridColumns(*this);
    SaveAndRebuildGridColumns(*this, UseAdvancedApproval);
}

// A user's stored layout wins; the company's columns are used only when there is none to load.
void TPOVar::ShowLineColumns()
{
    if (!PODetGrid->LoadLayout())
        ApplyIniColumns();
}

// The stored layout is deleted before the defaults are applied, so the user's old arrangement
// cannot come back with the next ShowLineColumns.
void TPOVar::ResetColumnsClick()
{
    TRegistry().DeleteKey(PODetGrid->LayoutKey());
    ApplyIniColumns();
}

// A click on a title turns carrying down on or off for that column. The choice lives in the
// caption, where CarriedFields reads it.
void TPOVar::LineTitleClick(const QString& fieldName)
{
    ToggleCarryDownColumn(*PODetGrid, fieldName, EQPresent);
    SaveAndRebuildGridColumns(*this, UseAdvancedApproval);
}

// The captions are the only record of which columns carry, so code that rewrites a caption also
// changes this result. The names come in the dataset's field order, not in the order of the grid's
// columns.
QStringList TPOVar::CarriedFields() const
{
    QStringList carried;
    const TDataSet& lines = data_->podetail;
    for (int i = 0; i < lines.FieldCount(); ++i)
        if (IsCarryDownTitle(lines.Fields(i).DisplayLabel()))
            carried << lines.Fields(i).FieldName();
    return carried;
}

// When the focus comes from another control of this window, setFocus also sets off the
// focusChanged handler of CreateGrid, and with it LineGridEnter. The column is already selected by
// then.
void TPOVar::FocusLineColumn(const QString& field)
{
    PODetGrid->SetSelectedField(field);
    PODetGrid->setFocus();
}

void TPOVar::ShowLineColumn(const QString& field)
{
    // An unknown field or one already visible changes nothing, which spares a rebuild of the
    // columns.
    if (TField* line = data_->podetail.FindField(field); line != nullptr && !line->Visible()) {
        line->SetVisible(true);
        RebuildGridColumns(*this);
    }
}

// While a cell is being edited the focus sits in a child of the grid, so the grid's descendants
// count as well. No focus at all gives false.
bool TPOVar::LineGridHasFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (focus == PODetGrid || PODetGrid->isAncestorOf(focus));
}

// Returns the help topic of a line column, or 0 when it has none. Related columns share a topic:
// job, extra, costcode and category all give 1161. Case is ignored, so "REVQTY" finds 1262.
int TPOVar::LineColumnHelpContext(const QString& field)
{
    static const std::pair<const char*, int> topics[] = { { "qtythistran", 1261 }, { "RevQty", 1262 },
        { "thistranunitrate", 1263 }, { "unitofmeasure", 1264 }, { "uomthistran", 1265 },
        { "valuethistran", 1266 }, { "RevVal", 1267 }, { "requisitionno", 1268 }, { "job", 1161 },
        { "extra", 1161 }, { "costcode", 1161 }, { "category", 1161 }, { "itemcode", 1162 },
        { "standardtextcode", 1164 }, { "glaccount", 1166 }, { "equipment", 1163 }, { "equipcostcode", 1163 },
        { "taxgroup", 1171 }, { "retentioncode", 1129 }, { "description", 1165 }, { "s1", 1172 },
        { "s2", 1172 }, { "m1", 1172 }, { "i1", 1172 }, { "povarid", 1172 }, { "location", 1128 },
        { "origqtyordered", 1167 }, { "unitrate", 1169 }, { "origextendedvalue", 1170 },
        { "deliverydate", 1226 }, { "convfactthistran", 1393 }, { "supplieritemcode", 1174 },
        { "polineno", 3065 }, { "taxrate", 1177 }, { "COTaxValue", 1270 }, { "RevTaxVal", 3066 },
        { "Notes", 94 } };
    for (const auto& [name, topic] : topics)
        if (field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return topic;
    return 0;
}

// The polineno column is captioned "Scratch Pad", so F4 there opens the pad in place of a picker.
// Other columns go to the order line picker, which also gets the order's supplier.
void TPOVar::LineColumnF4()
{
    const QString field = PODetGrid->SelectedField();
    if (field == QLatin1String("polineno")) {
        ScratchPadClick();
        return;
    }
    OpenOrderLinePicker(this, field, *PODetGrid, data_->podetail,
        data_->poheader.FieldByName(QStringLiteral("supplier")).AsString(), RunDialog);
}

// --- menu items -------------------------------------------------------------------------------

void TPOVar::CreateReversalLineClick()
{
    // Asked again here because the method can run without the menu, whose disabled item is
    // otherwise the only barrier.
    if (data_->CanCreateReversalLine())
        data_->CreateReversalLine();
}

void TPOVar::DeleteLineClick() { data_->DeleteLineClick(); }

// Opening and closing the pad's data frame the dialog. If OpenScratchPad refuses, nothing is shown
// and CloseScratchPad is not called.
void TPOVar::ScratchPadClick()
{
    if (!data_->OpenScratchPad())
        return;
    QDialog pad(this);
    pad.setWindowTitle(QStringLiteral("Scratch Pad"));
    pad.resize(450, 240);
    auto* layout = new QVBoxLayout(&pad);
    auto* grid = new TDBGrid(&pad);
    grid->SetDataSource(&data_->dspodetscr);
    // Each entry holds field name, width and caption, separated by tabs.
    grid->SetSelected({ QStringLiteral("action\t4\tAction"), QStringLiteral("description\t20\tDescription"),
        QStringLiteral("rate\t10\tRate"), QStringLiteral("q1\t8\tQ1"), QStringLiteral("q2\t8\tQ2"),
        QStringLiteral("q3\t8\tQ3"), QStringLiteral("amount\t12\tAmount") });
    grid->TitleButtons = true;
    grid->OnTitleButtonClick = [this](const QString& fieldName) {
        // Only the title of the action column does something; clicks on the other titles are
        // ignored.
        if (fieldName == QLatin1String("action"))
            guarded([this] { data_->ToggleScratchAction(); });
    };
    grid->SetShowFooter(true);
    grid->SetColumnFooter(QStringLiteral("amount"), MoneyText(data_->ScratchPadTotal()));
    auto* menu = new QMenu(grid);
    menu->addAction(QStringLiteral("Delete Line"), grid, [this] {
        guarded([this] {
            // Deleting needs a current row, and an empty pad has none.
            if (!data_->podetscr.IsEmpty())
                data_->podetscr.Delete();
        });
    });
    grid->SetPopupMenu(menu);
    layout->addWidget(grid);
    auto* keys = new KeyPreview(&pad);
    keys->bind(Qt::Key_F2, [&pad] { pad.accept(); });
    // The result is not looked at: leaving with F2 and closing the window both lead to
    // CloseScratchPad.
    RunDialog(pad);
    data_->CloseScratchPad();
}

// --- notes ---------------------------------------------------------------------------------------

void TPOVar::OpenAttachments(
    TDataSet& notes, TDataSet& files, const QString& noteField, const QString& caption)
{
    // Both sources live on the stack of this call, so ShowAttachments must be done with them when
    // it returns. Passing a dialog that outlives the call would leave it with dangling sources.
    TDataSource notesSource(&notes);
    TDataSource filesSource(&files);
    ShowAttachments(this, notesSource, filesSource, noteField, caption, RunDialog);
}

// Each kind of note hangs on a record key, so most cases first check that the key exists and leave
// quietly if it does not. The record must also be current, because the attachment tables follow it
// through their master source.
void TPOVar::NotesClick()
{
    TCONoteSelect select(this);
    if (RunDialog(select) != QDialog::Accepted)
        return;
    TDataSet& lines = data_->podetail;
    TDataSet& order = data_->poheader;
    switch (select.NoteIndex()) {
    case TCONoteSelect::ChangeOrderNote: {
        if (!data_->HasChangeOrder())
            return;
        TtbTable files;
        // The note itself is a field of the change order record; only its files need a table of
        // their own.
        tieTo(files, "povatch", "ponumber;povarno", data_->dsPOVar);
        OpenAttachments(
            data_->POVar, files, QStringLiteral("POVarNote"), QStringLiteral("Change Order Attachments"));
        break;
    }
    case TCONoteSelect::ChangeOrderLineNote: {
        // A line number of zero or less means the line has no number yet that a note could be
        // filed under.
        if (!data_->HasChangeOrder() || lines.FieldByName(QStringLiteral("polineno")).AsInteger() <= 0)
            return;
        // The steps build on each other: the pending edit is posted, POVD is read afresh, and
        // FindKey then puts POVD on this line. Both tables below follow POVD, so without the
        // lookup they would show the notes of some other line.
        if (lines.State() != TDataSetState::dsBrowse)
            lines.Post();
        data_->POVD.Refresh();
        if (!data_->POVD.FindKey({ data_->OrderNumber(), data_->ChangeOrderNumber(),
                lines.FieldByName(QStringLiteral("polineno")).Value() }))
            return;
        TtbTable notes, files;
        // Unlike the other notes here, a change order line's note is kept in a separate table,
        // tied by the same three fields as its files.
        tieTo(notes, "povardnt", "ponumber;povarno;polineno", data_->dsPOVD);
        tieTo(files, "povdatch", "ponumber;povarno;polineno", data_->dsPOVD);
        OpenAttachments(
            notes, files, QStringLiteral("POVDNote"), QStringLiteral("Change Order Line Attachments"));
        break;
    }
    case TCONoteSelect::OrderHeaderNote: {
        // An order without a number or a supplier is not ready for a note.
        if (order.FieldByName(QStringLiteral("ponumber")).AsString().trimmed().isEmpty()
            || order.FieldByName(QStringLiteral("supplier")).AsString().trimmed().isEmpty())
            return;
        TtbTable files;
        tieTo(files, "pohatch", "ponumber", data_->dspoheader);
        OpenAttachments(order, files, QStringLiteral("POHNote"), QStringLiteral("Order Attachments"));
        break;
    }
    case TCONoteSelect::OrderLineNote:
        EditOrderLineNote(this, data_->dspodetail, RunDialog);
        break;
    default:
        break;
    }
}
