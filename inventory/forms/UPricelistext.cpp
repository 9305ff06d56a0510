/*
 * Builds a dialog whose edits are bound straight to the caller's price row. The type buttons and
 * the base list are not bound: the constructor loads them from the row, then connects handlers
 * that write a user's choice back. ShowPriceState matches the enabled controls to the type, at
 * loading and after a click. Nothing here posts or cancels the row, so closing the dialog in any
 * way leaves the edits in it for the caller to handle.
 */
#include "inventory/forms/UPricelistext.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "inventory/PriceListRules.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"

namespace {

constexpr int PriceBreaksHelp = 2609;

TDBEdit* BreakEdit(QWidget* parent, TDataSource& source, const QString& field)
{
    auto* edit = new TDBEdit(parent);
    edit->SetDataSource(&source);
    edit->SetDataField(field);
    return edit;
}

}

TPricelistext::TPricelistext(TDataSource& prices, const QStringList& baseCaptions, QWidget* parent)
    : QDialog(parent)
    , prices_(prices)
{
    setObjectName(QStringLiteral("Pricelistext"));
    setWindowTitle(QStringLiteral("Price Breaks"));
    TDataSet& row = *prices.DataSet();
    auto* layout = new QVBoxLayout(this);

    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral("Purchase price based on"), this));
    BreakType = new QButtonGroup(this);
    auto* byPrice = new QRadioButton(QStringLiteral("Price"), this);
    auto* byDiscount = new QRadioButton(QStringLiteral("Discount"), this);
    // The click handler writes the button id into breaktype as it is, so these ids are stored
    // values and must not be renumbered.
    BreakType->addButton(byPrice, 1);
    BreakType->addButton(byDiscount, 2);
    typeRow->addWidget(byPrice);
    typeRow->addWidget(byDiscount);
    layout->addLayout(typeRow);

    auto* baseRow = new QHBoxLayout;
    BaseLabel = new QLabel(QStringLiteral("Discount based on"), this);
    BaseField = new QComboBox(this);
    // The position in this list is what gets stored, plus one: "Buy Price" is 1 and the first
    // caption 2. Sorting the list or inserting an entry would change the meaning of rows already
    // stored.
    BaseField->addItem(QStringLiteral("Buy Price"));
    BaseField->addItems(baseCaptions);
    baseRow->addWidget(BaseLabel);
    baseRow->addWidget(BaseField);
    layout->addLayout(baseRow);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Quantity Break"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Unit Price"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Discount %"), this), 0, 2);
    for (int k = 1; k <= 6; ++k) {
        // For k = 3 the fields are break3, break3price and break3disc. Grid row 0 holds the
        // headings, so level 3 sits in row 3 but at index 2 of the vectors.
        const QString level = QStringLiteral("break") + QString::number(k);
        Quantities.push_back(BreakEdit(this, prices, level));
        Prices.push_back(BreakEdit(this, prices, level + QStringLiteral("price")));
        Discounts.push_back(BreakEdit(this, prices, level + QStringLiteral("disc")));
        grid->addWidget(Quantities.back(), k, 0);
        grid->addWidget(Prices.back(), k, 1);
        grid->addWidget(Discounts.back(), k, 2);
    }
    layout->addLayout(grid);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowHelpContext(PriceBreaksHelp); });

    const int base = int(row.FieldByName(QStringLiteral("basepricefield")).AsInteger());
    // A stored 3 selects index 2; 0 or a number past the end of the list selects nothing instead
    // of a wrong base.
    BaseField->setCurrentIndex(base >= 1 && base <= BaseField->count() ? base - 1 : -1);
    const bool byPrices = inventory::BreaksGivePrices(int(row.FieldByName(QStringLiteral("breaktype")).AsInteger()));
    (byPrices ? byPrice : byDiscount)->setChecked(true);
    ShowPriceState(byPrices);

    // idClicked reports user clicks and not setChecked, so loading the dialog writes nothing to
    // the row.
    connect(BreakType, &QButtonGroup::idClicked, this, [this](int id) {
        guarded([this, id] {
            TDataSet& edited = *prices_.DataSet();
            edited.FieldByName(QStringLiteral("breaktype")).SetAsInteger(id);
            ShowPriceState(id == 1);
        });
    });
    connect(BaseField, &QComboBox::activated, this, [this](int index) {
        guarded([this, index] {
            prices_.DataSet()->FieldByName(QStringLiteral("basepricefield")).SetAsInteger(index + 1);
        });
    });
}

// This changes what can be edited and not the values: prices or discounts entered before a switch
// of type stay in the row.
void TPricelistext::ShowPriceState(bool prices)
{
    priceState_ = prices;
    for (TDBEdit* edit : Prices)
        edit->setEnabled(prices);
    for (TDBEdit* edit : Discounts)
        edit->setEnabled(!prices);
    BaseField->setEnabled(!prices);
    BaseLabel->setEnabled(!prices);
}
