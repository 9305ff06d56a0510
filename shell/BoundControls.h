#pragma once
// Creating the data-aware controls of the administration windows: each is
// named after its field and bound to it through source.

#include <QString>

#include "platform/db/DataSource.h"
#include "platform/ui/DBChoices.h"

template <typename Control> Control* BoundControl(QWidget* parent, TDataSource& source, const QString& field)
{
    auto* control = new Control(parent);
    control->setObjectName(field);
    control->SetDataSource(&source);
    control->SetDataField(field);
    return control;
}

inline TDBCheckBox* BoundCheckBox(
    QWidget* parent, TDataSource& source, const QString& field, const QString& caption)
{
    auto* box = BoundControl<TDBCheckBox>(parent, source, field);
    box->setText(caption);
    return box;
}
