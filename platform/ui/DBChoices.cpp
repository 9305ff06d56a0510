/*
 * Each control moves a field's value in two directions: ShowField turns the field into a checked
 * state or current item, and a user's choice calls ChoiceMade, while WriteField turns the
 * control's state back into a value. The two must not feed each other, so the check box and radio
 * buttons listen to click signals, which setChecked does not emit, and the combo box raises
 * showing_ while it fills itself. EditingChanged enables or disables the control from
 * link().CanModify().
 */
#include "platform/ui/DBChoices.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QRadioButton>

#include "platform/db/Field.h"

namespace {

// The value to store from a ";" list: "Y;T" gives "Y", and a text without a separator comes back
// whole.
QString firstOf(const QString& values) { return values.section(QLatin1Char(';'), 0, 0); }

}

TDBCheckBox::TDBCheckBox(QWidget* parent)
    : QCheckBox(parent)
{
    connect(this, &QCheckBox::clicked, this, [this] { ChoiceMade(); });
    EditingChanged();
}

void TDBCheckBox::ShowField()
{
    const TField* field = Field();
    bool checked = false;
    if (field && field->DataType() == TFieldType::ftBoolean)
        checked = field->AsBoolean();
    else if (field)
        checked = ValueChecked.split(QLatin1Char(';')).contains(field->AsString(), Qt::CaseInsensitive);
    // With no field bound the box ends up unchecked, since checked is still false here.
    setChecked(checked);
}

void TDBCheckBox::EditingChanged() { setEnabled(link().CanModify()); }

void TDBCheckBox::WriteField()
{
    TField* field = Field();
    if (field->DataType() == TFieldType::ftBoolean)
        field->SetAsBoolean(isChecked());
    else
        field->SetAsString(firstOf(isChecked() ? ValueChecked : ValueUnchecked));
}

TDBRadioGroup::TDBRadioGroup(QWidget* parent)
    : QGroupBox(parent)
    , buttons_(new QButtonGroup(this))
{
    new QGridLayout(this);
    connect(buttons_, &QButtonGroup::idClicked, this, [this] { ChoiceMade(); });
    EditingChanged();
}

void TDBRadioGroup::SetItems(const QStringList& items)
{
    items_ = items;
    rebuild();
}

void TDBRadioGroup::SetValues(const QStringList& values)
{
    values_ = values;
    ShowField();
}

void TDBRadioGroup::SetColumns(int columns)
{
    // At least one column, because rebuild divides by this number.
    columns_ = std::max(1, columns);
    rebuild();
}

void TDBRadioGroup::rebuild()
{
    for (QAbstractButton* button : buttons_->buttons()) {
        buttons_->removeButton(button);
        delete button;
    }
    auto* grid = static_cast<QGridLayout*>(layout());
    // Rounded up, and the buttons run down each column first: 5 items in 2 columns give 3 rows, so
    // item 3 lands in row 0 of column 1.
    const int rows = (int(items_.size()) + columns_ - 1) / columns_;
    for (int i = 0; i < items_.size(); ++i) {
        auto* button = new QRadioButton(items_[i], this);
        // The item's index is the button's id, which ItemIndex and valueOf rely on.
        buttons_->addButton(button, i);
        grid->addWidget(button, i % std::max(1, rows), i / std::max(1, rows));
    }
    // New buttons start unchecked and enabled, so both the field's value and the modify state must
    // be applied again.
    ShowField();
    EditingChanged();
}

QString TDBRadioGroup::valueOf(int index) const
{
    // QStringList::value gives an empty string for an index out of range, so an item beyond the
    // end of values_ stands for an empty value.
    return values_.isEmpty() ? items_.value(index) : values_.value(index);
}

int TDBRadioGroup::ItemIndex() const { return buttons_->checkedId(); }

void TDBRadioGroup::ShowField()
{
    const TField* field = Field();
    const QString value = field ? field->AsString() : QString();
    // An exclusive group cannot be emptied by unchecking one button.
    buttons_->setExclusive(false);
    for (QAbstractButton* button : buttons_->buttons())
        button->setChecked(field && valueOf(buttons_->id(button)).compare(value, Qt::CaseInsensitive) == 0);
    buttons_->setExclusive(true);
}

void TDBRadioGroup::EditingChanged()
{
    for (QAbstractButton* button : buttons_->buttons())
        button->setEnabled(link().CanModify());
}

void TDBRadioGroup::WriteField() { Field()->SetAsString(valueOf(ItemIndex())); }

TDBComboBox::TDBComboBox(QWidget* parent)
    : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, [this] {
        if (!showing_)
            ChoiceMade();
    });
    connect(this, &QComboBox::editTextChanged, this, [this] {
        // The signal also comes from text set by code, hence the focus test; isEditable comes
        // first because lineEdit() is null otherwise.
        if (!showing_ && isEditable() && lineEdit()->hasFocus())
            StartEdit();
    });
    EditingChanged();
}

void TDBComboBox::SetItems(const QStringList& items)
{
    showing_ = true;
    clear();
    values_.clear();
    for (const QString& item : items) {
        addItem(item.section(QLatin1Char('\t'), 0, 0));
        // Kept parallel to the items by index: "Cash\tC" shows "Cash" and stores "C", while plain
        // "Cash" stores itself.
        values_ << (item.contains(QLatin1Char('\t')) ? item.section(QLatin1Char('\t'), 1) : item);
    }
    showing_ = false;
    ShowField();
}

void TDBComboBox::SetFreeText(bool freeText)
{
    setEditable(freeText);
    ShowField();
}

void TDBComboBox::ShowField()
{
    showing_ = true;
    const TField* field = Field();
    const QString value = field ? field->AsString() : QString();
    // An exact, case-sensitive match, unlike the check box and radio group; among equal values the
    // first item wins.
    const int index = field ? int(values_.indexOf(value)) : -1;
    setCurrentIndex(index);
    if (isEditable() && index < 0)
        setEditText(value);
    showing_ = false;
}

void TDBComboBox::EditingChanged() { setEnabled(link().CanModify()); }

void TDBComboBox::WriteField()
{
    const int index = currentIndex();
    // While the user types, the index may still point at the earlier item, so the text decides:
    // with "Cash\tC" current, an untouched "Cash" writes "C", but "Cashier" is written as typed.
    const bool listed = index >= 0 && (!isEditable() || currentText() == itemText(index));
    Field()->SetAsString(listed ? values_.value(index) : currentText());
}

bool TDBComboBox::event(QEvent* event)
{
    KeyComing(*event);
    return QComboBox::event(event);
}

void TDBComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    FocusLeft(*this, *event);
}
