/*
 * Collects the settings for importing a requisition and hands them out as ReqImportOptions. The
 * constructor builds the controls, fills the location and price code lists, then lays the
 * remembered choices over them, so that order matters. Leaving or picking a job puts it in key
 * form and may fill an empty price list. Options() reads the controls afresh on each call, and OK
 * saves that result before closing; Cancel saves nothing.
 */
#include "requisitions/forms/UReqImportOptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/UQZDM.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/forms/UJobLookup.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/KeyPreview.h"

namespace {

// The date edit shows this as blank: no delivery date.
const QDate reqImportNoDate(1900, 1, 1);

}

TReqImportOptions::TReqImportOptions(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ReqImportOptions"));
    setWindowTitle(QStringLiteral("Requisition Import Options"));
    BuildControls();
    FillLists();
    const ReqImportOptions remembered = LoadReqImportOptions();
    // A remembered rate of 1 selects Item Pricing, 0 or another value Estimate.
    NewRequisition->setChecked(remembered.newRequisition);
    (remembered.useRate == 1 ? UseItemPricing : UseEstimate)->setChecked(true);
    Location->setEditText(CtlDefaultLocation.trimmed());
    // Called by hand because setChecked(false) on a box that is already clear emits no toggled
    // signal, and the description would stay enabled.
    NewRequisitionClick();
}

void TReqImportOptions::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    NewRequisition = new QCheckBox(QStringLiteral("Create a New Requisition"), this);
    connect(NewRequisition, &QCheckBox::toggled, this, [this] { NewRequisitionClick(); });
    layout->addWidget(NewRequisition);
    auto* descriptionRow = new QHBoxLayout;
    DescriptionLabel = new QLabel(QStringLiteral("Description"), this);
    Description = new QLineEdit(this);
    Description->setMaxLength(30);
    Description->setToolTip(QStringLiteral("Description for New Requisition"));
    descriptionRow->addWidget(DescriptionLabel);
    descriptionRow->addWidget(Description);
    layout->addLayout(descriptionRow);

    auto* rates = new QGroupBox(QStringLiteral("Use rate from..."), this);
    rates->setToolTip(QStringLiteral("Where items exist in the item file, which rate to use"));
    auto* rateLayout = new QHBoxLayout(rates);
    UseEstimate = new QRadioButton(QStringLiteral("Estimate"), rates);
    UseItemPricing = new QRadioButton(QStringLiteral("Item Pricing"), rates);
    rateLayout->addWidget(UseEstimate);
    rateLayout->addWidget(UseItemPricing);
    layout->addWidget(rates);

    auto* defaults = new QGroupBox(QStringLiteral("Defaults if not in import file"), this);
    defaults->setToolTip(QStringLiteral("Defaults to use if import file is blank"));
    auto* form = new QFormLayout(defaults);
    Location = new QComboBox(defaults);
    Location->setEditable(true);
    // setEditText fires this signal again, but the second pass finds the text in capitals and
    // stops: "wh1" becomes "WH1" in one extra round.
    connect(Location, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (text != text.toUpper())
            Location->setEditText(text.toUpper());
    });
    form->addRow(QStringLiteral("Location"), Location);
    Pricelist = new QComboBox(defaults);
    Pricelist->setEditable(true);
    form->addRow(QStringLiteral("Pricelist"), Pricelist);
    DeliveryDate = new TDateEdit(defaults);
    DeliveryDate->setCalendarPopup(true);
    // Qt shows the special text whenever the date equals the minimum. Minimum, start value and the
    // test in Options() must therefore use the same date, and the text is a blank because an empty
    // one would switch the feature off.
    DeliveryDate->setMinimumDate(reqImportNoDate);
    DeliveryDate->setSpecialValueText(QStringLiteral(" "));
    DeliveryDate->setDate(reqImportNoDate);
    form->addRow(QStringLiteral("Delivery Date"), DeliveryDate);
    auto* jobRow = new QHBoxLayout;
    Job = new QLineEdit(defaults);
    connect(Job, &QLineEdit::editingFinished, this, [this] { JobExit(); });
    auto* jobButton = new QPushButton(QStringLiteral("..."), defaults);
    connect(jobButton, &QPushButton::clicked, this, [this] { JobListDropDown(); });
    jobRow->addWidget(Job);
    jobRow->addWidget(jobButton);
    form->addRow(QStringLiteral("Job No."), jobRow);
    layout->addWidget(defaults);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { BitBtn1Click(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    auto* keys = new KeyPreview(this);
    // F4 opens the list of the box with the focus; false reports the key as unhandled when none of
    // the three has it.
    keys->bindIf(Qt::Key_F4, [this] {
        if (Job->hasFocus())
            JobListDropDown();
        else if (Location->hasFocus())
            Location->showPopup();
        else if (Pricelist->hasFocus())
            Pricelist->showPopup();
        else
            return false;
        return true;
    });
}

void TReqImportOptions::FillLists()
{
    // Locations is a shared table of QZDM: it is opened if needed and left open, with its cursor
    // moved to the end by the loop.
    TtbTable& locations = QZDM->Locations;
    openIfClosed(locations);
    for (locations.First(); !locations.Eof(); locations.Next())
        Location->addItem(locations.FieldByName(QStringLiteral("location")).AsString().trimmed());
    TtbTable codes(&QZDM->KQDATA);
    codes.SetTableName(QStringLiteral("ICPRICECODE"));
    codes.SetReadOnly(true);
    codes.Open();
    // The blank entry comes first and stays selected, so "no price list" can be chosen and JobExit
    // finds an empty box to fill.
    Pricelist->addItem(QString());
    for (codes.First(); !codes.Eof(); codes.Next())
        Pricelist->addItem(codes.FieldByName(QStringLiteral("pricelistcode")).AsString().trimmed());
    Pricelist->setCurrentIndex(0);
}

void TReqImportOptions::NewRequisitionClick()
{
    DescriptionLabel->setEnabled(NewRequisition->isChecked());
    Description->setEnabled(NewRequisition->isChecked());
}

void TReqImportOptions::JobExit()
{
    if (IsBlank(Job->text()))
        return;
    Job->setText(FormatJob(Job->text()));
    // A price list already chosen wins over the job's.
    if (!Pricelist->currentText().isEmpty())
        return;
    TtbTable prices(&QZDM->KQDATA);
    prices.SetTableName(QStringLiteral("ICJOBPRICING"));
    prices.SetReadOnly(true);
    prices.Open();
    // The scan compares the stored job with the formatted text exactly, which is why FormatJob
    // runs first. The first match supplies the price list; without a match the box stays empty.
    for (prices.First(); !prices.Eof(); prices.Next())
        if (prices.FieldByName(QStringLiteral("job")).AsString() == Job->text()) {
            Pricelist->setEditText(prices.FieldByName(QStringLiteral("pricelist")).AsString().trimmed());
            return;
        }
}

void TReqImportOptions::JobListDropDown()
{
    TJobLookup lookup(this);
    if (RunDialog(lookup) != QDialog::Accepted)
        return;
    // setText emits no editingFinished, so JobExit has to be called for the key form and the price
    // list.
    Job->setText(LookupJobCode);
    JobExit();
}

ReqImportOptions TReqImportOptions::Options() const
{
    ReqImportOptions options;
    options.newRequisition = NewRequisition->isChecked();
    options.description = Description->text();
    options.useRate = UseItemPricing->isChecked() ? 1 : 0;
    options.location = Location->currentText().trimmed().toUpper();
    options.priceList = Pricelist->currentText().trimmed();
    // The blank date leaves deliveryDate at its default instead of passing on 1 January 1900.
    if (DeliveryDate->date() != reqImportNoDate)
        options.deliveryDate = DeliveryDate->date();
    options.job = IsBlank(Job->text()) ? QString() : FormatJob(Job->text());
    return options;
}

void TReqImportOptions::BitBtn1Click()
{
    SaveReqImportOptions(Options());
    accept();
}
