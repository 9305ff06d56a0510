/*
 * Edits the add-on charges of a receipt in a grid bound straight to data_.RecAddons, so the window
 * keeps no copy of the rows. Storing, creating and deleting rows, the tax question and the default
 * column list are left to data_.Addons(); the code here lays out the grid, gives its columns lists
 * and pickers, and routes buttons, menu items and keys. A picker leaves its choice in a variable
 * such as LookupJobCode, and after an accepted dialog putValue() writes it into the current row.
 * The constructor lends data_.Addons() a hook that opens dialogs over this window, and the
 * destructor takes it back.
 */
#include "receiving/forms/UPORecAddons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/GridCaptions.h"
#include "data/GridDefaults.h"
#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridChoices.h"
#include "data/forms/UItemLookup.h"
#include "data/forms/UItemTreeLookup.h"
#include "data/forms/GridHelpers.h"
#include "data/host/HostCodeFormat.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQGLDM.h"
#include "data/host/UKQTXDM.h"
#include "data/host/forms/UCategoryLookup.h"
#include "data/host/forms/UCostCodeLookup.h"
#include "data/host/forms/UJobLookup.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UAddExtra.h"
#include "data/host/forms/UAddJob.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/KeyPreview.h"
#include "receiving/PORecData.h"
#include "receiving/ReceiptAddons.h"
#include "receiving/forms/UPORecAltSup.h"

namespace {

// A picker's choice goes into the add-on, put into edit first.
void putValue(TDataSet& addon, const char* field, const QString& value)
{
    // Only a browsing table is put into edit; a row already being inserted or edited stays in that
    // state and simply receives the value.
    if (addon.State() == TDataSetState::dsBrowse)
        addon.Edit();
    addon.FieldByName(QLatin1String(field)).SetAsString(value);
}

// Compares without regard to case, so "ItemCode" from the grid matches "itemcode" here.
bool isField(const QString& field, const char* name)
{
    return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

}

TPORecAddons::TPORecAddons(PORecData& data, QWidget* parent)
    : QDialog(parent)
    , data_(data)
    , source_(&data.RecAddons)
{
    setObjectName(QStringLiteral("PORecAddons"));
    setWindowTitle(QStringLiteral("PO Receipt Addons"));
    // Closing does not destroy the dialog, so its creator still owns it and decides when the
    // destructor, which saves the layout, runs.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(640, 300);
    PrepareOfferedLineFields(data_.RecAddons, EntryGrid::RecAddons);
    // The columns the company's words do not name.
    const std::pair<const char*, const char*> captions[] = { { "addchgcode", "Code" },
        { "description", "Description" }, { "addchgamt", "Amount" }, { "addchgprorate", "Prorate" },
        { "taxgroup", "Tax Group" }, { "taxamt", "Tax" }, { "units", "Units" }, { "unitrate", "Rate" },
        { "uom", "Unit" }, { "unitsinsum", "Units in SUM" }, { "location", "Location" },
        { "altsupcode", "Alt Vendor" }, { "altsupinvoice", "Alt Invoice" },
        { "altsupinvdate", "Alt Invoice Date" }, { "altsupacctdate", "Alt Acct Date" } };
    // A label still equal to the field name means that nothing has named the column yet: "taxamt"
    // labelled "taxamt" becomes "Tax", while one already labelled otherwise keeps its words. A
    // field the table lacks is skipped. This has to come before ApplyDefaultColumns(), which
    // copies the labels into the column headings.
    for (const auto& [name, caption] : captions)
        if (TField* field = data_.RecAddons.FindField(QLatin1String(name));
            field != nullptr && field->DisplayLabel() == field->FieldName())
            field->SetDisplayLabel(QLatin1String(caption));
    auto* layout = new QVBoxLayout(this);
    Grid = new TDBGrid(this);
    Grid->SetDataSource(&source_);
    Grid->StartsFirstRow = true;
    // Prorate is a yes/no switch (1 or 0), ticked as the other yes/no columns are.
    Grid->SetControlType({ QStringLiteral("addchgprorate;CheckBox;1;0") });
    // The key must be set before LoadLayout(), which falls back to the default columns when it
    // loads nothing. ResetColumnsClick() deletes this same key.
    Grid->SetLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("PORecAddChgGrid"));
    if (!Grid->LoadLayout())
        ApplyDefaultColumns();
    layout->addWidget(Grid, 1);

    auto* bar = new QHBoxLayout;
    // Auto-default is switched off because a QDialog otherwise lets Enter press such a button, and
    // Enter is also typed while filling in the grid. Help is built separately below, as it calls a
    // free function and not a method of this class.
    const auto button
        = [this, bar](const QString& caption, const QString& hint, void (TPORecAddons::*click)()) {
              auto* pushButton = new QPushButton(caption, this);
              pushButton->setToolTip(hint);
              pushButton->setAutoDefault(false);
              connect(pushButton, &QPushButton::clicked, this,
                  [this, click] { guarded([this, click] { (this->*click)(); }); });
              bar->addWidget(pushButton);
              return pushButton;
          };
    OKBtn = button(QStringLiteral("&OK"), QString(), &TPORecAddons::OKClick);
    NewBtn = button(QStringLiteral("&New"), QStringLiteral("Create a New Receipt"), &TPORecAddons::NewClick);
    DeleteBtn = button(
        QStringLiteral("&Delete"), QStringLiteral("Delete current addon"), &TPORecAddons::DeleteClick);
    AddVendorBtn = button(QStringLiteral("Add &Vendor"), QStringLiteral("Additional Vendor Details"),
        &TPORecAddons::AddVendorClick);
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    HelpBtn->setAutoDefault(false);
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpContext(1620); });
    bar->addWidget(HelpBtn);
    bar->addStretch(1);
    layout->addLayout(bar);

    Popup = new QMenu(this);
    const auto item = [this](const QString& caption, void (TPORecAddons::*click)()) {
        QAction* action = Popup->addAction(caption);
        connect(action, &QAction::triggered, this,
            [this, click] { guarded([this, click] { (this->*click)(); }); });
        return action;
    };
    item(QStringLiteral("&Delete Line"), &TPORecAddons::DeleteClick);
    item(QStringLiteral("&Reset Columns"), &TPORecAddons::ResetColumnsClick);
    // Kept in a member because its visibility is decided anew each time the menu opens.
    DistributeTaxesAction = item(QStringLiteral("Distribute &Taxes"), &TPORecAddons::DistributeTaxesClick);
    AddGridPopupItems(*Popup);
    // The grid's own pop-up: a right click on a cell shows it, and its shared
    // items find the grid through it.
    Grid->SetPopupMenu(Popup);
    // aboutToShow comes before the menu is drawn, so the item is shown or hidden for the state of
    // the add-on at that moment.
    connect(Popup, &QMenu::aboutToShow, this, [this] {
        guarded([this] { DistributeTaxesAction->setVisible(data_.Addons().DistributeTaxesOffered()); });
    });
    Grid->OnColEnter
        = [this](const QString& field) { guarded([this, &field] { data_.Addons().ColumnEntered(field); }); };
    // The result tells the caller whether the job dialog was accepted; without the job module it
    // is false at once. The code goes into NewJobCode before the dialog is built, since the
    // constructor is not given it.
    data_.Addons().AddJob = [this](const QString& job) {
        if (KQJCDM == nullptr)
            return false;
        NewJobCode = job;
        TAddJob dialog(*KQJCDM, this);
        return RunDialog(dialog) == QDialog::Accepted;
    };
    // Captures nothing of this window, so unlike AddJob it can stay in place after the dialog is
    // gone. The leading :: picks the free function.
    data_.Addons().CreateExtra = [](const QString& job, const QString& extra) {
        return KQJCDM != nullptr && ::CreateExtra(*KQJCDM, job, extra);
    };
    SetUpLookups();
    auto* keys = new KeyPreview(this);
    keys->bind(Qt::Key_F1, [this] { guarded([this] { HelpKey(); }); });
    // While a cell is being edited the focus can sit in a child widget of the grid, so descendants
    // count as well as the grid itself.
    const auto inGrid = [this] {
        const QWidget* focused = focusWidget();
        return focused != nullptr && (focused == Grid || Grid->isAncestorOf(focused));
    };
    keys->bindIf(Qt::Key_F4, [this, inGrid] {
        if (!inGrid())
            return false;
        guarded([this] { LookupClick(); });
        return true;
    });
    // Bound to the item code column alone; elsewhere the handler returns false. F4 in the same
    // column opens TItemLookup instead of the tree.
    keys->bindIf(Qt::Key_F5, [this, inGrid] {
        if (!inGrid() || !isField(Grid->SelectedField(), "itemcode"))
            return false;
        guarded([this] {
            TItemTreeLookup picker(this);
            if (RunDialog(picker) == QDialog::Accepted)
                putValue(data_.RecAddons, "itemcode", LookupTreeItemCode);
        });
        return true;
    });
    // Comes after resize(), so a stored placement can replace the 640 by 300 default.
    RestoreFormPlacement(*this);
}

TPORecAddons::~TPORecAddons()
{
    // The job dialog's hook shows this window's dialogs: it goes with the window.
    data_.Addons().AddJob = [](const QString&) { return false; };
    // Saving here covers every way of closing the dialog, not just OK.
    guarded([this] {
        Grid->SaveLayout();
        SaveFormPlacement(*this);
    });
}

void TPORecAddons::SetUpLookups()
{
    // A blank code shows nothing of its mask.
    Grid->SetCellColors([](const QString& field, const GridRow& row, QColor& text, QColor&) {
        // Values are trimmed first, so a code of nothing but spaces counts as blank. Only the text
        // turns transparent; the cell's background is left alone.
        static const QStringList codes = { QStringLiteral("job"), QStringLiteral("equipment"),
            QStringLiteral("equipcostcode"), QStringLiteral("costcode"), QStringLiteral("addchgaccount") };
        if (codes.contains(field.toLower()) && row.Value(field).toString().trimmed().isEmpty())
            text = Qt::transparent;
    });
    // Takes a function and not a finished list, so that choices can depend on the current row, as
    // those for extra and uom do. The editor is returned for callers that adjust or wrap it.
    const auto list = [this](const char* field, std::function<ListChoices()> source) {
        auto editor = std::make_shared<ListColumnEditor>(std::move(source), true);
        Grid->SetColumnEditor(QLatin1String(field), editor);
        return editor;
    };
    list("addchgcode", [] { return TableChoices(QZDM->Addons, "code", "description"); });
    TypeRightJustified(*list("addchgaccount",
                           [] {
                               return KQGLDM != nullptr ? TableChoices(KQGLDM->GLACCOUNTS, "AACCT", "ATITLE")
                                                        : ListChoices();
                           }),
        CodeMasks.GLAccountLength, GLAccountKeyWidth, false);
    // Offers just the extras of the row's own job. Both sides are trimmed before comparing, so
    // padding around a job code does not prevent a match.
    list("extra", [this] {
        if (KQJCDM == nullptr)
            return ListChoices();
        const QString job
            = FormatJob(data_.RecAddons.FieldByName(QStringLiteral("job")).AsString()).trimmed();
        return TableChoices(KQJCDM->EXTRAS, "EXTRA", "XDESC", [&job](const TDataSet& extra) {
            return extra.FieldByName(QStringLiteral("XJOB")).AsString().trimmed() == job;
        });
    });
    const auto taxGroups = list("taxgroup", [] {
        return KQTXDM != nullptr ? TableChoices(KQTXDM->TAXGROUPS, "GGROUP", "GDESC") : ListChoices();
    });
    // The host keeps its tax groups in upper case when its code format says so.
    if (TaxInUse() && HostCodeFormat.taxGroupUpper)
        Grid->SetColumnEditor(QStringLiteral("taxgroup"), std::make_shared<UpperCaseListEditor>(taxGroups));
    list("location", [] { return TableChoices(QZDM->Locations, "location", "description"); });
    TypeRightJustified(*list("equipment",
                           [] {
                               return KQEQDM != nullptr ? TableChoices(KQEQDM->EQUIPMENT, "EQUIP", "EDESC")
                                                        : ListChoices();
                           }),
        CodeMasks.EquipCodeLength, EquipmentKeyWidth, true);
    TypeRightJustified(*list("equipcostcode",
                           [] {
                               return KQEQDM != nullptr
                                   ? TableChoices(KQEQDM->EQSTDCOSTCODES, "SCCODE", "SCDESC")
                                   : ListChoices();
                           }),
        CodeMasks.EqCostCodeLength, EqCostCodeKeyWidth, true);
    list("uom", [this] {
        return ItemUnitChoices(data_.RecAddons.FieldByName(QStringLiteral("itemcode")).AsString());
    });
}

// Opens the picker that suits the selected column and writes its result into the add-on; Cancel
// leaves the row as it was. Without the job module the job, cost code and category tests fail and
// those columns fall through to the last branch, which drops down the cell's own list.
void TPORecAddons::LookupClick()
{
    const QString field = Grid->SelectedField();
    TtbTable& addon = data_.RecAddons;
    const auto code
        = [&addon](const char* name) { return addon.FieldByName(QLatin1String(name)).AsString(); };
    if (isField(field, "job") && KQJCDM != nullptr) {
        TJobLookup picker(this);
        if (RunDialog(picker) == QDialog::Accepted)
            putValue(addon, "job", LookupJobCode);
    } else if (isField(field, "costcode") && KQJCDM != nullptr) {
        // The cost codes are filtered to the row's job and extra, and both are handed over in
        // variables, before the picker is constructed.
        KQJCDM->FilterJobCostCodes(code("job"), code("extra"));
        CostCodeLookupJob = code("job");
        CostCodeLookupExtra = code("extra");
        TCostCodeLookup picker(this);
        if (RunDialog(picker) == QDialog::Accepted)
            putValue(addon, "costcode", LookupCostCode);
    } else if (isField(field, "category") && KQJCDM != nullptr) {
        TCategoryLookup picker(
            FormatJob(code("job")), FormatExtra(code("extra")), FormatCostCode(code("costcode")), this);
        if (RunDialog(picker) == QDialog::Accepted)
            putValue(addon, "category", LookupCategory);
    } else if (isField(field, "itemcode")) {
        // Gives the item lookup the receipt's vendor, taken from the header because the choice is
        // made for the whole receipt.
        ItemLookupVendor = data_.RecHeader.FieldByName(QStringLiteral("supplier")).AsString();
        TItemLookup picker(this);
        if (RunDialog(picker) == QDialog::Accepted)
            putValue(addon, "itemcode", LookupItemCode);
    } else if (!field.isEmpty()) {
        Grid->DropDownCurrentCell();
    }
}

void TPORecAddons::ApplyDefaultColumns()
{
    QStringList columns;
    for (const QString& name : data_.Addons().DefaultAddonColumns()) {
        const TField& field = data_.RecAddons.FieldByName(name);
        // Columns of host features that are missing stay off.
        if (!field.Visible())
            continue;
        const QString lower = name.toLower();
        QString group;
        if (QStringList { "job", "extra", "costcode", "category" }.contains(lower))
            group = QStringLiteral("Job Information");
        else if (QStringList { "equipment", "equipcostcode" }.contains(lower))
            group = QStringLiteral("Equipment Information");
        else if (QStringList { "itemcode", "location" }.contains(lower))
            group = QStringLiteral("Item Information");
        const int width = lower == QLatin1String("category") ? 4 : 12;
        // Each entry is name, width and heading parted by tabs, with "F" and a group name added
        // for grouped columns. An amount labelled "Amount" gives "addchgamt", 12, "Amount";
        // category gives "category", 4, its label, "F", "Job Information".
        columns << name + u'\t' + QString::number(width) + u'\t' + field.DisplayLabel()
                + (group.isEmpty() ? QString() : QStringLiteral("\tF\t") + group);
    }
    Grid->SetSelected(columns);
}

// The row is stored before the dialog closes; if StoreAddon() throws, accept() is not reached and
// the dialog stays open.
void TPORecAddons::OKClick()
{
    data_.Addons().StoreAddon();
    accept();
}

void TPORecAddons::NewClick()
{
    data_.Addons().NewAddon();
    // The clerk types the new add-on's code next, not another click of New.
    Grid->setFocus();
    Grid->SetSelectedField(QStringLiteral("addchgcode"));
}

void TPORecAddons::DeleteClick() { data_.Addons().DeleteAddon(); }

void TPORecAddons::AddVendorClick()
{
    // An empty table has no add-on to give vendor details for, except when the first one is still
    // being inserted.
    if (data_.RecAddons.IsEmpty() && data_.RecAddons.State() != TDataSetState::dsInsert)
        return;
    TPORecAltSup dialog(data_, this);
    RunDialog(dialog);
}

// The stored layout is dropped and the defaults are shown at once. The destructor later saves
// whatever columns the grid has by then.
void TPORecAddons::ResetColumnsClick()
{
    TRegistry().DeleteKey(Grid->LayoutKey());
    ApplyDefaultColumns();
}

// The add-on is stored first, so the offer is judged on the stored row. It is checked again here
// because the menu's answer dates from before that store. The split itself is run by the receipt's
// view.
void TPORecAddons::DistributeTaxesClick()
{
    data_.Addons().StoreAddon();
    if (data_.Addons().DistributeTaxesOffered())
        data_.View().DistributeLineTax();
}

void TPORecAddons::HelpKey()
{
    // A result of 0 means the column has no topic of its own, and F1 then shows 1620, the same
    // topic as the Help button.
    const int topic = ReceiptAddons::AddonColumnHelpContext(Grid->SelectedField());
    ShowHelpContext(topic != 0 ? topic : 1620);
}
