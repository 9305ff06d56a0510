/*
 * Shows the receipt's add-on charges in a grid bound straight to the shared RecAddons table and
 * hands the work on them to the rules object behind data_.Addons(). The action buttons and menu
 * items run a click method inside a guarded step, and that method calls the rules. While the
 * window is open it also supplies the rules with callbacks for adding a job or an extra; the
 * destructor replaces the one that captures this window. Column layout and window placement are
 * loaded on construction and saved on destruction.
 */
#include "receiving/UPORecAddons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/GridCaptions.h"
#include "data/GridDefaults.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridHelpers.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UAddExtra.h"
#include "data/host/forms/UAddJob.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/KeyPreview.h"
#include "receiving/PORecData.h"
#include "receiving/ReceiptAddons.h"
#include "receiving/UPORecAltSup.h"

TPORecAddons::TPORecAddons(PORecData& data, QWidget* parent)
    : QDialog(parent)
    , data_(data)
    , source_(&data.RecAddons)
{
    setObjectName(QStringLiteral("PORecAddons"));
    setWindowTitle(QStringLiteral("PO Receipt Addons"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(640, 300);
    // The default columns further down leave out fields that are not visible, so the table's
    // fields are prepared before the columns are chosen.
    PrepareOfferedLineFields(data_.RecAddons, EntryGrid::RecAddons);
    auto* layout = new QVBoxLayout(this);
    Grid = new TDBGrid(this);
    Grid->SetDataSource(&source_);
    Grid->SetLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("PORecAddChgGrid"));
    if (!Grid->LoadLayout())
        ApplyDefaultColumns();
    layout->addWidget(Grid, 1);

    auto* bar = new QHBoxLayout;
    const auto button
        = [this, bar](const QString& caption, const QString& hint, void (TPORecAddons::*click)()) {
              auto* pushButton = new QPushButton(caption, this);
              pushButton->setToolTip(hint);
              // Push buttons in a QDialog are auto-default, so without this Enter pressed during
              // entry could click one.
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
    DistributeTaxesAction = item(QStringLiteral("Distribute &Taxes"), &TPORecAddons::DistributeTaxesClick);
    AddGridPopupItems(*Popup);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Decided afresh whenever the menu opens, so the item follows the add-on's present state
        // and not the state at construction.
        guarded([this] { DistributeTaxesAction->setVisible(data_.Addons().DistributeTaxesOffered()); });
        Popup->popup(Grid->mapToGlobal(at));
    });
    Grid->OnColEnter
        = [this](const QString& field) { guarded([this, &field] { data_.Addons().ColumnEntered(field); }); };
    // NewJobCode is filled before TAddJob is constructed, so the code is in place when the dialog
    // starts. False means that no job was added, either because the host's job module is absent or
    // because the dialog was not accepted.
    data_.Addons().AddJob = [this](const QString& job) {
        if (KQJCDM == nullptr)
            return false;
        NewJobCode = job;
        TAddJob dialog(*KQJCDM, this);
        return RunDialog(dialog) == QDialog::Accepted;
    };
    data_.Addons().CreateExtra = [](const QString& job, const QString& extra) {
        return KQJCDM != nullptr && ::CreateExtra(*KQJCDM, job, extra);
    };
    auto* keys = new KeyPreview(this);
    keys->bind(Qt::Key_F1, [this] { guarded([this] { HelpKey(); }); });
    RestoreFormPlacement(*this);
}

TPORecAddons::~TPORecAddons()
{
    // The job dialog's hook shows this window's dialogs: it goes with the window.
    data_.Addons().AddJob = [](const QString&) { return false; };
    // An exception that leaves a destructor ends the program, so the saving runs as a guarded
    // step.
    guarded([this] {
        Grid->SaveLayout();
        SaveFormPlacement(*this);
    });
}

void TPORecAddons::ApplyDefaultColumns()
{
    QStringList columns;
    for (const QString& name : data_.Addons().DefaultAddonColumns()) {
        const TField& field = data_.RecAddons.FieldByName(name);
        // Columns of host features that are missing stay off.
        if (field.Visible())
            columns << name + QStringLiteral("\t12\t") + field.DisplayLabel();
    }
    Grid->SetSelected(columns);
}

void TPORecAddons::OKClick()
{
    // Storing comes first: if it throws, accept() is not reached and the dialog stays open.
    data_.Addons().StoreAddon();
    accept();
}

void TPORecAddons::NewClick() { data_.Addons().NewAddon(); }

void TPORecAddons::DeleteClick() { data_.Addons().DeleteAddon(); }

void TPORecAddons::AddVendorClick()
{
    // Without a row there is no add-on to carry a vendor. A row still being inserted counts as
    // one, even while the table reports itself empty.
    if (data_.RecAddons.IsEmpty() && data_.RecAddons.State() != TDataSetState::dsInsert)
        return;
    TPORecAltSup dialog(data_, this);
    RunDialog(dialog);
}

void TPORecAddons::ResetColumnsClick()
{
    // Deleting the stored layout does not change the grid on screen, so the defaults are applied
    // as well. The destructor saves the layout again, so the next opening gets the columns as they
    // stood when this window closed.
    TRegistry().DeleteKey(Grid->LayoutKey());
    ApplyDefaultColumns();
}

void TPORecAddons::DistributeTaxesClick()
{
    // The pending row is stored before the rules are asked, so the answer and the tax split start
    // from stored values.
    data_.Addons().StoreAddon();
    if (data_.Addons().DistributeTaxesOffered())
        data_.View().DistributeLineTax();
}

void TPORecAddons::HelpKey()
{
    // Topic 0 stands for a column without help of its own; F1 then opens the same topic as the
    // Help button.
    const int topic = ReceiptAddons::AddonColumnHelpContext(Grid->SelectedField());
    ShowHelpContext(topic != 0 ? topic : 1620);
}
