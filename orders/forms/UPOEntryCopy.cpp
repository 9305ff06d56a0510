// "Cop&y": the lines of another order copied into the order on screen.
#include "orders/forms/UPOEntry.h"

#include <QDialog>

#include "data/UQZDM.h"
#include "orders/POCopyOrder.h"
#include "orders/forms/UPOEntryCopyPO.h"
#include "orders/forms/UPOLookup.h"
#include "platform/core/Errors.h"
#include "platform/db/Field.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DialogService.h"

// Each step can end the copy before any line is touched: the target check, storing the header, a
// missing order number, a cancelled or empty pick, or picking the same order.
void TPOEntry::CopyClick()
{
    TDataSet& header = data_->POHeader;
    CheckCopyTarget(header);
    if (data_->HeaderEditing())
        header.Post();
    if (PONumber->text().trimmed().isEmpty())
        return;
    const QString current = header.FieldByName(QStringLiteral("ponumber")).AsString();
    TPOOrderLookup picker(header.FieldByName(QStringLiteral("supplier")).AsString(), this);
    if (RunDialog(picker) != QDialog::Accepted || picker.PickedOrderNumber.isEmpty())
        return;
    // Both numbers are trimmed, so a picked "1001 " still matches the current "1001".
    if (picker.PickedOrderNumber.trimmed() == current.trimmed())
        throw Exception(QStringLiteral("You cannot copy a PO to itself!"));
    const QString source = picker.PickedOrderNumber;
    TPOEntryCopyPO copy(
        source,
        [this, source](const QString& job, const QString& extra, const std::function<void(int)>& progress) {
            CopyOrderLines(source, job, extra, progress);
        },
        this);
    // The copy dialog gets the same runner, so a replacement set by a test also covers the dialogs
    // it opens through it.
    copy.RunDialog = RunDialog;
    RunDialog(copy);
}

void TPOEntry::CopyOrderLines(const QString& sourceOrder, const QString& job, const QString& extra,
    const std::function<void(int percent)>& progress)
{
    // Without line rules nothing is copied, and the user is not asked about repricing.
    if (!data_->LineRules)
        return;
    CopyOrderRequest request;
    request.sourceOrder = sourceOrder;
    request.job = job;
    request.extra = extra;
    request.progress = progress;
    // Asked before the copy starts. Answering No only turns repricing off; the lines are still
    // copied.
    request.reprice
        = dialogs().confirmYesNo(QStringLiteral("Would you like to reprice items while copying?"));
    POCopyOrder copy(*QZDM, data_->POHeader, data_->PODetail, data_->LineFlags, *data_->LineRules);
    copy.CopyOrderLines(request);
    // Reached only when the copy did not throw; it schedules a repaint of the grid.
    PODetailGrid->update();
}
