#pragma once
// The data-aware controls: each control shows one field of the current record
// of its data source's data set and writes what the user types back into it.
//
// A control owns a FieldDataLink. The link tells it when to show the field
// again (another record, the field changed, the data set opened or closed),
// when editing starts and ends, and when to hand over what the user typed
// (before a post, and when the control is left). Typing into a control puts
// the data set into edit state first (the data source's AutoEdit), so the
// business rules of BeforeEdit run, and a record held by another workstation
// refuses the change at once.

#include <functional>

#include <QString>

#include "platform/db/DataSource.h"

class TField;

class FieldDataLink final : public TDataLink {
public:
    FieldDataLink() = default;

    QString FieldName() const { return fieldName_; }
    // Binds the link to another field (the control shows it at once).
    void SetFieldName(const QString& name);
    // The field of the open data set, or nullptr (closed, no source, unknown name).
    TField* Field() const;

    // True when the user may change the field: the link is active, the data
    // set can be modified, the field is a stored, writable field, and the
    // control itself is not read-only.
    bool CanModify() const;
    bool ControlReadOnly = false;
    // True while the data set is in edit or insert state.
    bool Editing() const;
    // Starts editing for a control whose user begins a change: puts the data
    // set into edit state when the data source allows it (AutoEdit). Returns
    // whether the field can now be written. Exceptions of the data set's Edit
    // (BeforeEdit refusals, a record held elsewhere) propagate.
    bool Edit();

    // Drops a pending change and shows the field again (Esc).
    void Reset() { dataChanged(); }

    // The control holds a change not yet written into the field.
    bool IsModified() const { return modified_; }
    void SetModified() { modified_ = true; }
    // Writes a pending change through OnUpdateData now (the control is left,
    // Enter pressed). Exceptions of the field's checks propagate; the change
    // then stays pending.
    void UpdateRecord();

    // The control shows the field again (and drops a pending change).
    std::function<void()> OnDataChange;
    // Edit or insert state began or ended, or the link opened or closed.
    std::function<void()> OnEditingChange;
    // The control writes its pending change into Field().
    std::function<void()> OnUpdateData;

protected:
    void ActiveChanged() override;
    void RecordChanged(TField* field) override;
    void EditingChanged() override;
    void UpdateData() override;

private:
    void dataChanged();

    QString fieldName_;
    bool modified_ = false;
};
