#pragma once
// The pickers of the requisition data module: the host and item pickers that
// fill a field of the current requisition line (the line grid's lookups, F4)
// or a box of the bulk-edit dialog (the "ForEdit" forms, which return the
// chosen code and its description). They open windows, so they live beside
// the data module in the forms library rather than in it.
//
// A picker closed without OK changes nothing; a chosen code goes into the
// line in edit state, so the field's rules run as if it had been typed.

#include <functional>
#include <optional>

#include <QString>

#include "orders/forms/LinePickers.h"

class QDialog;
class QWidget;
class TRequDM;

class ReqLinePickers final {
public:
    ReqLinePickers(TRequDM& dm, QWidget* owner);

    // Shows a picker modally; tests replace it.
    std::function<int(QDialog& dialog)> RunDialog;
    // The requisition number as shown in the window's number box, and how
    // the box gets the focus back.
    std::function<QString()> RequisitionNumberText;
    std::function<void()> FocusRequisitionNumber;

    void LookupJob();
    void LookupCostCode();
    void LookupCategory();
    void LookupVendor();
    void LookupItem();

    std::optional<PickedCode> LookupJobForEdit();
    std::optional<PickedCode> LookupCostCodeForEdit(const QString& job, const QString& extra);
    std::optional<PickedCode> LookupCategoryForEdit();
    std::optional<PickedCode> LookupVendorForEdit();
    std::optional<PickedCode> LookupItemForEdit(const QString& vendor);

private:
    void put(const char* field, const QString& value);
    QString lineText(const char* field) const;

    TRequDM& dm_;
    QWidget* owner_;
};
