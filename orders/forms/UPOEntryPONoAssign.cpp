/*
 * Lets the user pick an order type and, where that type calls for it, a job or a location. The
 * widgets hold no rules: a clicked type goes into selection_, which then says which panels show,
 * and OK passes it the text of both fields. Callers should start with Execute rather than exec,
 * because it handles the cases in which the dialog is not shown. QZDM must exist before
 * construction, since the location list is fed from its Locations table.
 */
#include "orders/forms/UPOEntryPONoAssign.h"

#include <QAction>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/UQZDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UJobLookup.h"
#include "orders/OrderRecords.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/KeyPreview.h"

TPOEntryPONoAssign::TPOEntryPONoAssign(QWidget* owner, const QString& typedOrderNumber)
    : QDialog(owner)
    , selection_(typedOrderNumber)
    , locations_(&QZDM->Locations)
{
    setObjectName(QStringLiteral("POEntryPONoAssign"));
    setWindowTitle(QStringLiteral("Order Type Selection"));
    // A table that is already open is re-read, so locations changed since then appear in the list.
    if (QZDM->Locations.Active())
        QZDM->Locations.Refresh();
    else
        QZDM->Locations.Open();
    // The lines below use the combo and the panels, so the controls must be built first.
    buildControls();
    const QString savedLocation = orders::DefaultOrderLocation();
    if (!savedLocation.isEmpty())
        locationCombo_->SetValue(savedLocation);
    // Both panels are built hidden; this shows what the initially chosen type needs.
    showPanels();
}

// The combo (a child, destroyed after the members) must let go of the data
// source first.
TPOEntryPONoAssign::~TPOEntryPONoAssign() { locationCombo_->SetLookupSource(nullptr); }

void TPOEntryPONoAssign::buildControls()
{
    auto* layout = new QVBoxLayout(this);

    auto* typeBox = new QGroupBox(QStringLiteral("Order Type"), this);
    auto* typeGrid = new QGridLayout(typeBox);
    typeButtons_ = new QButtonGroup(this);
    const QList<int>& allowed = selection_.AllowedTypes();
    for (int index = 0; index < allowed.size(); ++index) {
        const int type = allowed.at(index);
        // Types count from 1 and the names from 0, so type 3 takes the name at index 2.
        auto* button = new QRadioButton(orders::OrderTypeNames().at(type - 1), typeBox);
        button->setChecked(type == selection_.ChosenType());
        // The type serves as the button's id, which is what idClicked hands to ChooseType below.
        typeButtons_->addButton(button, type);
        // Two columns filled row by row: index 3 lands in row 1, column 1.
        typeGrid->addWidget(button, index / 2, index % 2);
    }
    // idClicked reports clicks, not setChecked, so presetting the button above does not choose the
    // type a second time.
    connect(typeButtons_, &QButtonGroup::idClicked, this, [this](int type) {
        selection_.ChooseType(type);
        showPanels();
    });
    layout->addWidget(typeBox);

    jobPanel_ = new QWidget(this);
    auto* jobRow = new QHBoxLayout(jobPanel_);
    jobRow->addWidget(new QLabel(QStringLiteral("Job Number"), jobPanel_));
    jobEdit_ = new QLineEdit(jobPanel_);
    jobRow->addWidget(jobEdit_);
    jobLookupButton_ = new QPushButton(QStringLiteral("..."), jobPanel_);
    jobLookupButton_->setEnabled(KQJCDM != nullptr);
    connect(jobLookupButton_, &QPushButton::clicked, this, [this] { pickJob(); });
    jobRow->addWidget(jobLookupButton_);
    jobPanel_->hide();
    layout->addWidget(jobPanel_);

    locationPanel_ = new QWidget(this);
    auto* locationRow = new QHBoxLayout(locationPanel_);
    locationRow->addWidget(new QLabel(QStringLiteral("Location"), locationPanel_));
    locationCombo_ = new TDBLookupCombo(locationPanel_);
    locationCombo_->SetLookupSource(&locations_);
    locationCombo_->LookupField = QStringLiteral("location");
    locationCombo_->SetSelected(
        { QStringLiteral("location\t10\tLocation"), QStringLiteral("description\t30\tDescription") });
    auto* saveDefault = new QAction(QStringLiteral("Save Default"), locationCombo_);
    connect(saveDefault, &QAction::triggered, this, [this] { SaveDefaultLocation(); });
    locationCombo_->setContextMenuPolicy(Qt::ActionsContextMenu);
    locationCombo_->addAction(saveDefault);
    locationRow->addWidget(locationCombo_);
    locationPanel_->hide();
    layout->addWidget(locationPanel_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // With no allowed type there is nothing to accept; Execute refuses that case before showing
    // anything.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!allowed.isEmpty());
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { AcceptSelection(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    auto* keys = new KeyPreview(this);
    keys->bindIf(
        Qt::Key_F4,
        [this] {
            // isVisibleTo asks whether the panel would show with the dialog, so the answer is
            // right even while the dialog itself is not on screen. The job panel is tried first.
            if (jobPanel_->isVisibleTo(this)) {
                // click() does nothing on a disabled button, so without the job-cost module F4 is
                // taken but opens no picker.
                jobLookupButton_->click();
                return true;
            }
            if (locationPanel_->isVisibleTo(this)) {
                locationCombo_->DropDown();
                return true;
            }
            return false;
        },
        KeyMoment::Release);
}

void TPOEntryPONoAssign::showPanels()
{
    jobPanel_->setVisible(selection_.JobPanelShown());
    locationPanel_->setVisible(selection_.LocationPanelShown());
}

int TPOEntryPONoAssign::Execute()
{
    // This test comes first, so a number is not drawn for a user who may create no order type.
    if (selection_.AllowedTypes().isEmpty()) {
        dialogs().information(orders::kNoOrderTypesMessage);
        return QDialog::Rejected;
    }
    if (selection_.ClosesWithoutShowing()) {
        selection_.AssignWithoutShowing();
        return QDialog::Accepted;
    }
    return exec();
}

void TPOEntryPONoAssign::AcceptSelection()
{
    try {
        // Both texts are passed whichever panel is showing; selection_ knows which one the chosen
        // type needs.
        selection_.Accept(jobEdit_->text(), locationCombo_->text());
    } catch (const orders::EOrderTypeEntry& refused) {
        if (refused.field() == orders::EOrderTypeEntry::Field::Job)
            jobEdit_->setFocus();
        else
            locationCombo_->setFocus();
        // Rethrown after the focus is set, so the caller can report the refusal; accept() is
        // skipped and the dialog stays open.
        throw;
    }
    accept();
}

// The combo's text is saved as it stands, without passing through the checks that Accept makes.
void TPOEntryPONoAssign::SaveDefaultLocation() { orders::SaveDefaultOrderLocation(locationCombo_->text()); }

void TPOEntryPONoAssign::pickJob()
{
    if (KQJCDM == nullptr)
        return;
    TJobLookup picker(this);
    // A cancelled picker leaves the typed job unchanged.
    if (RunDialog(picker) == QDialog::Accepted)
        jobEdit_->setText(LookupJobCode);
}
