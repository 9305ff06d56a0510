/*
 * Edits the lines of one issue batch in a grid bound to entry_.Lines, while inventory::IssueEntry
 * does the work on the data. The constructor installs the entry's callbacks, opens it, prepares
 * the fields and then applies the stored layout, and these steps depend on that order. The
 * dataset's fields carry the shared column state: the tag is the Show/Hide group, with 0 for a
 * column not offered, and a label starting with "*" marks carry-down. Pickers leave their result
 * in global variables, which are copied into the line after acceptance. Closing the window by any
 * route leads to FinishClick.
 */
#include "inventory/forms/UIssues.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/GridCaptions.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridChoices.h"
#include "data/forms/GridHelpers.h"
#include "data/forms/UItemLookup.h"
#include "data/forms/UItemTreeLookup.h"
#include "data/host/KQGlobals.h"
#include "data/host/UEMDATA.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQGLDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UAddJob.h"
#include "data/host/forms/UCategoryLookup.h"
#include "data/host/forms/UCostCodeLookup.h"
#include "data/host/forms/UJobLookup.h"
#include "inventory/IssueBatchControl.h"
#include "inventory/forms/UIssuesZoom.h"
#include "platform/core/Errors.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GuardedButton.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/MemoDialog.h"

namespace {

// Field, width, title, Show/Hide group (1 offered alone; the fields of a
// group above 1 are switched together) and whether the column shows before
// the user chooses: the job and equipment groups do, as a line is charged to
// one of them.
struct IssueColumn {
    const char* field;
    int width;
    const char* title;
    int group;
    // Rows that leave this out start hidden: "description" does, while "job" is shown.
    bool shownAtFirst = false;
};

// A dataset field without a row here keeps tag 0 and is not offered. The group numbers tie columns
// together: "startvalue" and "endvalue" share group 5 and are switched as a pair, while
// "description" in group 1 is switched alone.
const IssueColumn issueColumns[] = {
    { "batch", 4, "Batch", 1, true },
    { "location", 7, "Location", 1, true },
    { "itemcode", 10, "Item Code", 1, true },
    { "quantity", 7, "Quantity", 1, true },
    { "uom", 5, "UOM", 1, true },
    { "unitcost", 11, "Unit Cost", 1, true },
    { "description", 20, "Description", 1 },
    { "conversionfactor", 8, "Conv Factor", 1 },
    { "issuevalue", 11, "Issue Value", 1 },
    { "issuedate", 10, "Issue Date", 1 },
    { "requisitionno", 10, "Req No", 1 },
    { "job", 10, "Job", 2, true },
    { "extra", 6, "Extra", 2, true },
    { "costcode", 12, "Cost Code", 2, true },
    { "category", 4, "Category", 2, true },
    { "equipment", 10, "Plant", 3, true },
    { "equipcostcode", 12, "Cost class", 3, true },
    { "emwoid", 12, "Work Order ID", 3, true },
    { "pricelist", 6, "Price List", 4 },
    { "markeduprate", 10, "Marked up rate", 4 },
    { "startvalue", 8, "Start", 5 },
    { "endvalue", 8, "End", 5 },
    { "debitac", 15, "Debit Account", 6 },
    { "creditac", 15, "Credit Account", 6 },
    { "icdebitac", 15, "Intercompany Debit Account", 1 },
    { "iccreditac", 15, "Intercompany Credit Account", 1 },
    { "extendedcost", 11, "Extended Cost", 1 },
};

// Several columns may share one context, as the four account columns do. "batch", "emwoid" and
// "extendedcost" have no row, and F1 passes 2200, the context of the "?" button, along with this
// table.
const std::pair<const char*, int> issueColumnHelp[] = { { "requisitionno", 2210 }, { "location", 2211 },
    { "itemcode", 2212 }, { "description", 2213 }, { "quantity", 2214 }, { "uom", 2215 },
    { "conversionfactor", 2216 }, { "unitcost", 2217 }, { "issuevalue", 2218 }, { "job", 2222 }, { "extra", 2223 },
    { "costcode", 2224 }, { "category", 2225 }, { "equipment", 2226 }, { "equipcostcode", 2227 },
    { "pricelist", 2229 }, { "debitac", 2228 }, { "creditac", 2228 }, { "icdebitac", 2228 },
    { "iccreditac", 2228 }, { "startvalue", 2230 }, { "endvalue", 2230 }, { "issuedate", 3014 },
    { "markeduprate", 3015 } };

// Ignores case, so the grid's spelling of a field name need not match the lower-case names used
// here.
bool sameIssueField(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

}

// entry_ is declared before source_, so Lines exists when the data source takes its address and is
// destroyed after it.
TIssues::TIssues(inventory::IssueBatchControl& control, QWidget* parent)
    : QDialog(parent)
    , entry_(control)
    , source_(&entry_.Lines)
{
    setObjectName(QStringLiteral("Issues"));
    setWindowTitle(QStringLiteral("Stock Issues"));
    auto* layout = new QVBoxLayout(this);
    IssuesGrid = new TDBGrid(this);
    IssuesGrid->setObjectName(QStringLiteral("IssuesGrid"));
    IssuesGrid->SetTitleLines(2);
    IssuesGrid->TitleButtons = true;
    IssuesGrid->OnTitleButtonClick = [this](const QString& field) { guarded([this, field] { TitleClick(field); }); };
    layout->addWidget(IssuesGrid);

    auto* buttons = new QHBoxLayout;
    // Buttons get their guard from AddGuardedButton, whereas the menu actions and most key
    // bindings below wrap their steps in guarded themselves.
    const auto button = [this, buttons](const QString& caption, const char* name, std::function<void()> step) {
        return AddGuardedButton(*buttons, this, caption, name, std::move(step));
    };
    FinishBtn = button(QStringLiteral("&Finish"), "Finish", [this] { FinishClick(); });
    button(QStringLiteral("&Delete Line"), "DeleteLine", [this] { DeleteLineClick(); });
    button(QStringLiteral("&Detail"), "Detail", [this] { DetailClick(); });
    button(QStringLiteral("Note"), "Note", [this] { NoteClick(); });
    button(QStringLiteral("?"), "Help", [] { ShowHelpContext(2200); });
    buttons->addStretch();
    layout->addLayout(buttons);

    auto* popup = new QMenu(IssuesGrid);
    popup->addAction(QStringLiteral("Line Note"), this, [this] { guarded([this] { NoteClick(); }); });
    popup->addAction(QStringLiteral("Delete Line"), this, [this] { guarded([this] { DeleteLineClick(); }); });
    connect(popup, &QMenu::aboutToShow, popup, [popup] { AddGridPopupItems(*popup); });
    IssuesGrid->SetPopupMenu(popup);

    auto* keys = new KeyPreview(this);
    // Finish acts when F3 is released; the other keys use the default moment of KeyPreview.
    keys->bind(Qt::Key_F3, [this] { guarded([this] { FinishClick(); }); }, KeyMoment::Release);
    keys->bind(Qt::Key_F4, [this] { guarded([this] { PickForColumn(); }); });
    keys->bind(Qt::Key_F5, [this] {
        guarded([this] {
            // The item tree can supply nothing but an item code, so F5 does nothing on other
            // columns.
            if (!sameIssueField(IssuesGrid->SelectedField(), "itemcode"))
                return;
            TItemTreeLookup picker(this);
            if (run(picker) == QDialog::Accepted)
                putIntoLine("itemcode", LookupTreeItemCode);
        });
    });
    keys->bind(Qt::Key_F6, [this] { guarded([this] { DetailClick(); }); });
    keys->bind(Qt::Key_F1, [this] { ShowHelpContext(ColumnHelpContext(issueColumnHelp, IssuesGrid->SelectedField(), 2200)); });

    // The new code reaches TAddJob through the global NewJobCode, which must be set before the
    // dialog is built. The result is true if the user accepts the dialog, and false without the
    // job module.
    entry_.AddJob = [this](const QString& job) {
        if (KQJCDM == nullptr)
            return false;
        NewJobCode = job;
        TAddJob dialog(*KQJCDM, this);
        return run(dialog) == QDialog::Accepted;
    };
    // Adds the extra directly, without a dialog, and answers false when the job module is absent.
    entry_.AddExtra = [](const QString& job, const QString& extra) {
        return KQJCDM != nullptr && KQJCDM->AppendExtra(job, extra, QString());
    };
    entry_.ShowAccountColumns = [this] {
        // Makes both account columns visible even if the user had hidden them; the grid follows
        // once its columns are rebuilt from the fields.
        for (const char* field : { "debitac", "creditac" })
            entry_.Lines.FieldByName(QLatin1String(field)).SetVisible(true);
        RebuildGridColumns(*this);
    };
    entry_.FocusColumn = [this](const QString& field) {
        // A name that Lines does not have leaves the selection where it is.
        if (TField* column = entry_.Lines.FindField(field))
            IssuesGrid->SetSelectedField(column->FieldName());
    };

    // The dataset is opened before PrepareFields, which walks its fields. The grid is attached
    // once labels and widths are set, and the layout key is set before ShowColumns loads the
    // layout under it.
    entry_.Open();
    PrepareFields();
    IssuesGrid->SetDataSource(&source_);
    IssuesGrid->SetLayoutKey(QStringLiteral("software\\quorvel\\inv"), QStringLiteral("IssuesIssuesGrid"));
    BindEditors();
    ShowColumns();
    // These globals are shared by the windows that use FormPlacement, so they are set right before
    // the call that restores this window's placement.
    DefaultFormWidth = 671;
    DefaultFormHeight = 422;
    DefaultFormLeft = 30;
    RestoreFormPlacement(*this);
}

TIssues::~TIssues()
{
    // The members entry_ and source_ are destroyed before the child widgets, which go with the
    // QDialog base. Detaching the grid keeps it from holding a pointer to a data source that is
    // already gone.
    IssuesGrid->SetDataSource(nullptr);
    // An exception that left the destructor would end the program.
    try {
        SaveFormPlacement(*this);
    } catch (const std::exception&) {
        // A placement that cannot be stored is only a convenience lost.
    }
}

// An empty RunDialog means the dialog is run modally in the usual way.
int TIssues::run(QDialog& dialog) { return RunDialog ? RunDialog(dialog) : dialog.exec(); }

void TIssues::PrepareFields()
{
    TDataSet& lines = entry_.Lines;
    // Starts from nothing shown and nothing offered, so a field joins the grid by having a row in
    // issueColumns.
    for (int i = 0; i < lines.FieldCount(); ++i) {
        lines.Fields(i).SetVisible(false);
        lines.Fields(i).SetTag(0);
    }
    for (const IssueColumn& column : issueColumns) {
        TField& field = lines.FieldByName(QLatin1String(column.field));
        field.SetDisplayLabel(QLatin1String(column.title));
        field.SetDisplayWidth(column.width);
        field.SetTag(column.group);
        // This is the first-use choice; ShowColumns replaces it if a stored layout exists.
        field.SetVisible(column.shownAtFirst);
    }
    // The values too keep four decimals: a line's value is its stock's cost,
    // carried to four places by the posting.
    for (const char* field : { "quantity", "unitcost", "issuevalue", "extendedcost" })
        lines.FieldByName(QLatin1String(field)).SetDisplayFormat(QStringLiteral("0.0000"));
    lines.FieldByName(QStringLiteral("batch")).SetReadOnly(true);
    CaptionHostCodeFields(lines);
    MaskStockAccountFields(lines);
    // Host features the company lacks take their columns out of the offer.
    const auto withdraw = [&lines](std::initializer_list<const char*> fields) {
        for (const char* name : fields) {
            // Clearing the tag matters as much as hiding: ShowColumns would bring a hidden field
            // back if a stored layout named it and its tag were not 0.
            lines.FieldByName(QLatin1String(name)).SetTag(0);
            lines.FieldByName(QLatin1String(name)).SetVisible(false);
        }
    };
    if (!JCPresent)
        withdraw({ "job", "extra", "costcode", "category" });
    // Extras can be unused while job costing is present. Without job costing the field is already
    // withdrawn, and doing it twice changes nothing.
    if (!ExtrasInUse)
        withdraw({ "extra" });
    if (!StdCategoriesExist)
        withdraw({ "category" });
    if (!EQPresent)
        withdraw({ "equipment", "equipcostcode" });
    // Tests the pointer as well as the flag, the same condition under which BindEditors reads
    // EMDATA.
    if (!EMPresent || EMDATA == nullptr)
        withdraw({ "emwoid" });
    // Set again after the caption and mask calls above, so the four account columns end with these
    // titles whatever those calls did to the labels.
    for (const auto& [name, title] : { std::pair { "debitac", "Debit Account" }, std::pair { "creditac", "Credit Account" },
             std::pair { "icdebitac", "Intercompany Debit Account" },
             std::pair { "iccreditac", "Intercompany Credit Account" } })
        lines.FieldByName(QLatin1String(name)).SetDisplayLabel(QLatin1String(title));
}

void TIssues::ShowColumns()
{
    // Without a stored layout the visibility from PrepareFields stands.
    if (IssuesGrid->LoadLayout()) {
        QStringList shown;
        for (const GridColumn& column : IssuesGrid->Columns())
            shown << column.fieldName.toLower();
        TDataSet& lines = entry_.Lines;
        for (int i = 0; i < lines.FieldCount(); ++i) {
            TField& field = lines.Fields(i);
            // Both tests are needed. A layout saved with "job" shown still names it after job
            // costing is switched off, but the tag is then 0 and the column stays hidden. Names
            // are compared in lower case on both sides.
            field.SetVisible(field.Tag() != 0 && shown.contains(field.FieldName().toLower()));
        }
    }
    // Carry-down marks live only while the window is open.
    for (int i = 0; i < entry_.Lines.FieldCount(); ++i) {
        TField& field = entry_.Lines.Fields(i);
        // "*Job" becomes "Job". CarriedFields is not filled here, so a mark left in the label
        // would promise a carry-down that does not happen.
        if (field.DisplayLabel().startsWith(QLatin1Char('*')))
            field.SetDisplayLabel(field.DisplayLabel().mid(1));
    }
    // Comes last so that the rebuilt columns reflect the visibility and the labels settled above.
    SaveAndRebuildGridColumns(*this, false);
}

void TIssues::BindEditors()
{
    const auto list = [this](const char* field, std::function<ListChoices()> source) {
        // The editor receives a function instead of a finished list, so the choices can depend on
        // the line's current values.
        IssuesGrid->SetColumnEditor(QLatin1String(field), std::make_shared<ListColumnEditor>(std::move(source), true));
    };
    list("location", [] { return TableChoices(QZDM->Locations, "location", "description"); });
    list("uom", [this] {
        const QString item = entry_.Lines.FieldByName(QStringLiteral("itemcode")).AsString().trimmed();
        // Offers the units of the line's own item. Padding and case are ignored, so item "AB1 "
        // matches a unit row for "ab1". The filter refers to the local item, so it has to run
        // within this call.
        return TableChoices(QZDM->UOM2, "alternativeuom", nullptr, [&item](const TDataSet& unit) {
            return unit.FieldByName(QStringLiteral("itemcode")).AsString().trimmed().compare(item, Qt::CaseInsensitive)
                == 0;
        });
    });
    list("pricelist", [] { return TableChoices(QZDM->Pricelists, "pricelistcode", "pricelistdesc"); });
    // Host modules may be absent, leaving their pointers null, so an editor that reads one is
    // bound after a check. The lists themselves dereference the pointer without checking again.
    if (KQJCDM != nullptr)
        list("extra", [this] {
            const QString job = entry_.Lines.FieldByName(QStringLiteral("job")).AsString();
            return TableChoices(KQJCDM->EXTRAS, "EXTRA", "XDESC", [&job](const TDataSet& extra) {
                // Narrows the extras to the line's job by an exact comparison, unlike the trimmed
                // one used for units.
                return extra.FieldByName(QStringLiteral("XJOB")).AsString() == job;
            });
        });
    if (KQEQDM != nullptr) {
        list("equipment", [] { return TableChoices(KQEQDM->EQUIPMENT, "EQUIP", "EDESC"); });
        list("equipcostcode", [] { return TableChoices(KQEQDM->EQSTDCOSTCODES, "SCCODE", "SCDESC"); });
    }
    if (KQGLDM != nullptr)
        for (const char* field : { "debitac", "creditac", "icdebitac", "iccreditac" })
            list(field, [] { return TableChoices(KQGLDM->GLACCOUNTS, "AACCT", "ATITLE"); });
    if (EMPresent && EMDATA != nullptr)
        list("emwoid", [] { return TableChoices(EMDATA->WoHeader, "wonumber", "wodesc"); });
}

void TIssues::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // An empty batch opens with a new line ready for typing. The state test stops a second append
    // when the window is shown again while that first line is still being entered and the dataset
    // still counts as empty.
    if (entry_.Lines.IsEmpty() && entry_.Lines.State() == TDataSetState::dsBrowse)
        guarded([this] { entry_.Lines.Append(); });
}

void TIssues::putIntoLine(const char* field, const QString& value)
{
    TDataSet& lines = entry_.Lines;
    // A line already being edited or inserted is left in that state, so values typed into it stay.
    // Otherwise the current line is put into edit, or a new one is appended when there is none.
    // The value is set but not posted here.
    if (lines.State() == TDataSetState::dsBrowse) {
        if (lines.IsEmpty())
            lines.Append();
        else
            lines.Edit();
    }
    lines.FieldByName(QLatin1String(field)).SetAsString(value);
}

void TIssues::PickForColumn()
{
    const QString field = IssuesGrid->SelectedField();
    TDataSet& lines = entry_.Lines;
    const auto text = [&lines](const char* name) { return lines.FieldByName(QLatin1String(name)).AsString(); };
    if (sameIssueField(field, "itemcode")) {
        // The vendor is a global that another lookup may have set, so it is cleared before this
        // picker is built.
        ItemLookupVendor.clear();
        TItemLookup picker(this);
        if (run(picker) == QDialog::Accepted)
            putIntoLine("itemcode", LookupItemCode);
    } else if (sameIssueField(field, "job") && KQJCDM != nullptr) {
        TJobLookup picker(this);
        if (run(picker) == QDialog::Accepted)
            putIntoLine("job", LookupJobCode);
    } else if (sameIssueField(field, "costcode") && KQJCDM != nullptr) {
        // The cost codes are filtered to the line's job and extra, and both codes are also put
        // into globals before the picker is constructed. The category picker below takes its codes
        // through the constructor instead.
        KQJCDM->FilterJobCostCodes(text("job"), text("extra"));
        CostCodeLookupJob = text("job");
        CostCodeLookupExtra = text("extra");
        TCostCodeLookup picker(this);
        if (run(picker) == QDialog::Accepted)
            putIntoLine("costcode", LookupCostCode);
    } else if (sameIssueField(field, "category") && KQJCDM != nullptr) {
        TCategoryLookup picker(text("job"), text("extra"), text("costcode"), this);
        if (run(picker) == QDialog::Accepted)
            putIntoLine("category", LookupCategory);
    } else {
        // Also reached for the job, cost code and category columns when the job module is absent.
        IssuesGrid->DropDownCurrentCell();
    }
}

void TIssues::TitleClick(const QString& fieldName)
{
    // Columns whose label contains "Information" cannot be marked for carry-down.
    if (entry_.Lines.FieldByName(fieldName).DisplayLabel().contains(QStringLiteral("Information")))
        return;
    ToggleCarryDownColumn(*IssuesGrid, fieldName, EQPresent);
    // The toggle must come before TakeCarryMarks, which reads the labels.
    SaveAndRebuildGridColumns(*this, false);
    TakeCarryMarks();
}

void TIssues::TakeCarryMarks()
{
    // Rebuilt from nothing, so a column whose mark was just removed drops out. The set holds field
    // names, not titles: the label "*Req No" adds "requisitionno".
    entry_.CarriedFields.clear();
    for (int i = 0; i < entry_.Lines.FieldCount(); ++i) {
        const TField& field = entry_.Lines.Fields(i);
        if (field.DisplayLabel().startsWith(QLatin1Char('*')))
            entry_.CarriedFields.insert(field.FieldName());
    }
}

void TIssues::DeleteLineClick() { entry_.DeleteLine(); }

void TIssues::DetailClick()
{
    TIssuesZoom zoom(entry_, this);
    run(zoom);
}

void TIssues::NoteClick()
{
    TDataSet& lines = entry_.Lines;
    // An empty dataset in browse state has no line to carry a note. One that is empty but
    // inserting does, and goes on.
    if (lines.IsEmpty() && lines.State() == TDataSetState::dsBrowse)
        return;
    TMemoDialog memo(QStringLiteral("Issue Note (F2 to close)"), false, 2048, this);
    // BeginNote runs before the dialog opens and supplies the present text. Cancelling skips
    // SetNote, so the edited text is dropped.
    memo.SetText(entry_.BeginNote());
    if (run(memo) == QDialog::Accepted)
        entry_.SetNote(memo.Text());
}

void TIssues::FinishClick()
{
    // The flag is set after Close returns. If Close throws, the window stays open and a later
    // Finish tries again; once it has succeeded, a repeated call goes straight to accept.
    if (!finished_) {
        entry_.Close();
        finished_ = true;
    }
    accept();
}

// Escape and the title bar's close button arrive here in a QDialog. They finish the batch like F3,
// so the dialog ends as accepted and not as rejected.
void TIssues::reject() { guarded([this] { FinishClick(); }); }
