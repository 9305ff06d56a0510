#pragma once
// Small builders shared by the pages of the settings window (UControl):
// plain entries and lists named after the fields they stand for, so that the
// rules' refusals can point at them by name.

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "shell/ControlSettingsRules.h"

namespace controlform {

inline const QString typeCaptions[4] = { QStringLiteral("Purchase Orders"), QStringLiteral("Blanket Orders"),
    QStringLiteral("Unit Rate Orders"), QStringLiteral("Subcontracts") };

template <class Widget> Widget* named(Widget* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

inline QLineEdit* digitsEdit(const QString& name, int digits)
{
    auto* edit = named(new QLineEdit, name);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(digits)), edit));
    return edit;
}

inline QLineEdit* amountEdit(const QString& name)
{
    auto* edit = named(new QLineEdit, name);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,11}(\\.\\d{0,4})?")), edit));
    return edit;
}

inline QStringList separatorItems() { return QStringList { QString() } + SeparatorChoices(); }

inline QComboBox* separatorList(const QString& name)
{
    auto* list = named(new QComboBox, name);
    list->addItems(separatorItems());
    return list;
}

inline QComboBox* choiceList(const QString& name, const QStringList& items)
{
    auto* list = named(new QComboBox, name);
    list->addItems(items);
    return list;
}

// A row of a form: the caption becomes the label of (and the buddy for) field.
inline void addRow(QFormLayout* form, const QString& caption, QWidget* field)
{
    auto* label = new QLabel(caption);
    label->setBuddy(field);
    form->addRow(label, field);
}

// An entry with a button (or a label) beside it.
inline QWidget* withButton(QWidget* field, QWidget* button)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field, 1);
    layout->addWidget(button);
    return row;
}

}
