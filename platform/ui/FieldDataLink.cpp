/*
 * Carries one pending change between a control and its field, and turns the data set's
 * notifications into the control's callbacks. A data change drops the pending mark before the
 * control shows the field again.
 */
#include "platform/ui/FieldDataLink.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

void FieldDataLink::SetFieldName(const QString& name)
{
    fieldName_ = name;
    dataChanged();
    if (OnEditingChange)
        OnEditingChange();
}

TField* FieldDataLink::Field() const
{
    if (!Active() || fieldName_.isEmpty())
        return nullptr;
    return DataSet()->FindField(fieldName_);
}

bool FieldDataLink::CanModify() const
{
    const TField* field = Field();
    return field && !ControlReadOnly && !field->ReadOnly() && field->FieldKind() == TFieldKind::fkData
        && DataSet()->CanModify();
}

bool FieldDataLink::Editing() const
{
    const TDataSetState state = Active() ? DataSet()->State() : TDataSetState::dsInactive;
    return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

bool FieldDataLink::Edit()
{
    if (!CanModify())
        return false;
    // Without AutoEdit nothing is started here, so the result is true only if the data set is
    // already in edit or insert state.
    if (!Editing() && DataSource()->AutoEdit)
        DataSet()->Edit();
    return Editing();
}

void FieldDataLink::UpdateRecord()
{
    if (!modified_ || !Field())
        return;
    if (OnUpdateData)
        OnUpdateData();
    // Reached only when the callback returns; an exception skips it, so the next call tries the
    // write again.
    modified_ = false;
}

void FieldDataLink::dataChanged()
{
    modified_ = false;
    if (OnDataChange)
        OnDataChange();
}

void FieldDataLink::ActiveChanged()
{
    dataChanged();
    if (OnEditingChange)
        OnEditingChange();
}

void FieldDataLink::RecordChanged(TField* field)
{
    // A null field stands for the whole record, so it refreshes the control whichever field is
    // bound.
    if (!field || field == Field())
        dataChanged();
}

void FieldDataLink::EditingChanged()
{
    if (OnEditingChange)
        OnEditingChange();
}

void FieldDataLink::UpdateData() { UpdateRecord(); }
