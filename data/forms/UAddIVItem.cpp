/*
 * Fills one new record that sits in insert state on the central module's item table for as long as
 * the dialog is open. The constructor appends it, OKClick writes the typed values and posts it,
 * and reject or the destructor cancels it if it is still being inserted. Because that table is
 * shared, other code must not move or post it in the meantime.
 */
#include "data/forms/UAddIVItem.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQTXDM.h"
#include "platform/core/Errors.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/KeyPreview.h"

namespace {

// Walks a table object of its own, so the cursor of the table passed in stays where it is. Values
// come in the order of the index on the field, and repeated values are kept.
QStringList fieldValues(TtbTable& table, const QString& field)
{
    QStringList values;
    TtbTable rows(table.Database());
    rows.SetTableName(table.TableName());
    rows.SetIndexFieldNames(field);
    rows.Open();
    for (rows.First(); !rows.Eof(); rows.Next())
        values << rows.FieldByName(field).AsString();
    return values;
}

}

TAddIVItem::TAddIVItem(const QString& itemCode, QWidget* parent)
    : QDialog(parent)
    , Item(new QLineEdit(itemCode, this))
    , Description(new QLineEdit(this))
    , ItemClass(new QComboBox(this))
    , CostingMethod(new QComboBox(this))
    , TaxGroup(new QComboBox(this))
    , TaxGroupLabel(new QLabel(QStringLiteral("Tax Group"), this))
    , MostRecentCost(new QLineEdit(QStringLiteral("0.00"), this))
    , ItemClassBtn(new QPushButton(QStringLiteral("..."), this))
{
    setWindowTitle(QStringLiteral("New Item"));
    Item->setReadOnly(true);
    ItemClass->setEditable(true);
    // The list position plus one is the stored costing method, so entries must not be reordered:
    // Avg Cost at index 0 is stored as 1, Last Cost at index 4 as 5.
    CostingMethod->addItems({ QStringLiteral("Avg Cost"), QStringLiteral("Std Cost"), QStringLiteral("Lifo"),
        QStringLiteral("Fifo"), QStringLiteral("Last Cost") });
    TaxGroup->setEditable(true);
    MostRecentCost->setValidator(new QDoubleValidator(this));
    TaxGroup->setVisible(TaxInUse());
    TaxGroupLabel->setVisible(TaxInUse());
    // OKClick checks the typed tax group against the entries loaded here.
    if (TaxInUse() && KQTXDM != nullptr)
        TaxGroup->addItems(fieldValues(KQTXDM->TAXGROUPS, QStringLiteral("GGROUP")));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { guarded([this] { OKClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &TAddIVItem::reject);
    connect(ItemClassBtn, &QPushButton::clicked, this, [this] { guarded([this] { ItemClassClick(); }); });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Item"), Item);
    form->addRow(QStringLiteral("Description"), Description);
    auto* classRow = new QHBoxLayout;
    classRow->addWidget(ItemClass, 1);
    classRow->addWidget(ItemClassBtn);
    form->addRow(QStringLiteral("Item Class"), classRow);
    form->addRow(QStringLiteral("Costing Method"), CostingMethod);
    form->addRow(TaxGroupLabel, TaxGroup);
    form->addRow(QStringLiteral("Most Recent Cost"), MostRecentCost);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    auto* keys = new KeyPreview(this);
    keys->bind(
        Qt::Key_F3, [this] { reject(); }, KeyMoment::Release);
    keys->bindIf(Qt::Key_F4, [this] {
        auto* list = qobject_cast<QComboBox*>(focusWidget());
        if (list == nullptr)
            return false;
        list->showPopup();
        return true;
    });

    // The classes must be loaded before the record is set up, because the first list entry becomes
    // its default class.
    fillClasses();
    TtbTable& items = QZDM->Items;
    openIfClosed(items);
    items.Refresh();
    items.Append();
    items.FieldByName(QStringLiteral("itemcode")).SetAsString(itemCode);
    items.FieldByName(QStringLiteral("costingmethod")).SetAsInteger(1);
    // When tax is not in use OKClick leaves this field alone, so the default set here is what gets
    // posted.
    items.FieldByName(QStringLiteral("taxgroup")).SetAsString(CtlDefaultTaxGroup);
    items.FieldByName(QStringLiteral("class"))
        .SetAsString(ItemClass->count() > 0 ? ItemClass->itemText(0) : QString());
    ItemClass->setCurrentText(items.FieldByName(QStringLiteral("class")).AsString());
    TaxGroup->setCurrentText(CtlDefaultTaxGroup);
}

TAddIVItem::~TAddIVItem()
{
    // Covers a dialog destroyed without reject having run, which would otherwise leave the shared
    // table in insert state. After a post or a cancel the state has changed and nothing happens.
    if (QZDM->Items.State() == TDataSetState::dsInsert)
        QZDM->Items.Cancel();
}

void TAddIVItem::fillClasses()
{
    // Clearing the box drops its text too, so it is saved and put back. The box is editable, so a
    // class that is no longer in the list survives as typed text.
    const QString shown = ItemClass->currentText();
    ItemClass->clear();
    ItemClass->addItems(fieldValues(QZDM->ubICCat, QStringLiteral("class")));
    ItemClass->setCurrentText(shown);
}

void TAddIVItem::ItemClassClick()
{
    if (OpenItemClasses)
        OpenItemClasses();
    fillClasses();
}

void TAddIVItem::OKClick()
{
    const QString taxGroup = TaxGroup->currentText().trimmed();
    // MatchFixedString ignores case: with "GA" in the list, "ga" passes and is stored as typed. A
    // blank tax group passes as well.
    if (TaxInUse() && !taxGroup.isEmpty() && TaxGroup->findText(taxGroup, Qt::MatchFixedString) < 0) {
        dialogs().error(
            QStringLiteral("Tax Group not valid ,\n Please make a selection from the dropdown list"));
        TaxGroup->setCurrentText(QString());
        TaxGroup->setFocus();
        // Ends the click before a field is written or the record is posted, so the user can
        // correct the entry and press OK again.
        throw EAbort();
    }
    TtbTable& items = QZDM->Items;
    items.FieldByName(QStringLiteral("itemdescription")).SetAsString(Description->text());
    // Classes are stored trimmed and in upper case, so " parts " becomes "PARTS".
    items.FieldByName(QStringLiteral("class")).SetAsString(ItemClass->currentText().trimmed().toUpper());
    items.FieldByName(QStringLiteral("costingmethod")).SetAsInteger(CostingMethod->currentIndex() + 1);
    if (TaxInUse())
        items.FieldByName(QStringLiteral("taxgroup")).SetAsString(taxGroup);
    items.FieldByName(QStringLiteral("mostrecentcost"))
        .SetAsFloat(QLocale::c().toDouble(MostRecentCost->text()));
    items.Post();
    accept();
}

void TAddIVItem::reject()
{
    // Cancel, F3, Escape and the window's close box all arrive here. The record is cancelled
    // first, so whatever reacts to the dialog finishing finds the table out of insert state.
    if (QZDM->Items.State() == TDataSetState::dsInsert)
        QZDM->Items.Cancel();
    QDialog::reject();
}
