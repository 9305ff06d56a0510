// The pickers order entry opens for the codes of a line and the job of the
// header, and the New Item dialog of an item code the item master lacks. Each
// picker is shown through RunDialog; on OK its choice goes into the field,
// the record entering edit state first, so the field's rules run as if the
// code had been typed.
#include "orders/forms/UPOEntry.h"

#include "data/forms/UAddIVItem.h"
#include "orders/forms/LinePickers.h"
#include "platform/db/Field.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "shell/TaskWindows.h"

bool TPOEntry::OpenLinePicker(const QString& field)
{
    return OpenOrderLinePicker(this, field, *PODetailGrid, data_->PODetail,
        data_->POHeader.FieldByName(QStringLiteral("supplier")).AsString(), RunDialog, PickerPreset::CurrentCode,
        NewItemCodes::Offered);
}

void TPOEntry::JobLookup(TDataSet& target) { PickJob(this, target, RunDialog); }

void TPOEntry::HeaderJobPickerClick()
{
    if (Job->isEnabled())
        JobLookup(data_->POHeader);
}

void TPOEntry::ItemTreeLookup() { PickItemFromTree(this, data_->PODetail, RunDialog); }

bool TPOEntry::AddItemClick(const QString& itemCode)
{
    TAddIVItem dialog(itemCode, this);
    OfferItemClasses(dialog);
    return RunDialog(dialog) == QDialog::Accepted;
}
