// The order actions of the order entry window's tool bar: Commit/Uncommit and
// Delete run the display-free rules of POOrderActions with the window's pages,
// focus, grid columns and order lock; Approvals and Print open their dialogs.

#include "orders/forms/UPOEntry.h"

#include <QAction>

#include "data/ControlSettings.h"
#include "data/UGFDM.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/UKQAPDM.h"
#include "data/FolderSettings.h"
#include "data/Uutils.h"
#include "data/forms/GridHelpers.h"
#include "orders/OrderRecords.h"
#include "orders/POOrderActions.h"
#include "orders/SubcontractDetails.h"
#include "orders/forms/UPOEntryApprovals.h"
#include "orders/forms/UPOEntryPrintDialog.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/DBDateEdit.h"

namespace {

bool blankField(const TDataSet& dataSet, const char* field)
{
    return IsBlank(dataSet.FieldByName(QLatin1String(field)).AsString());
}

}

void TPOEntry::ConnectOrderActions()
{
    ApprovalsAction->setToolTip(QStringLiteral("e-mail for Approval"));
    CopyAction->setToolTip(QStringLiteral("Copy PO"));

    // The caption and the status texts follow the order shown: another
    // order, a stored or refreshed header, a changed status.
    statusLink_.SetDataSource(&data_->dsPOHeader);
    statusLink_.OnDataChange = [this] {
        const TField* status = statusLink_.Field();
        CommitAction->setText(POOrderActions::CommitCaption(status ? status->AsInteger() : 0));
        if (status && statusText_)
            ShowStatusTexts();
    };
    statusLink_.SetFieldName(QStringLiteral("postatus"));
}

POOrderHooks TPOEntry::OrderHooks(bool& orderClaimed)
{
    POOrderHooks hooks;
    hooks.ShowGeneralPage = [this] { ShowGeneralPage(); };
    hooks.FocusOrderDate = [this] {
        for (TDBDateEdit* date : findChildren<TDBDateEdit*>())
            if (date->DataField() == QLatin1String("podate"))
                date->setFocus();
    };
    hooks.FocusOrderNumber = [this] {
        if (!data_->Printing)
            FocusOrderNumber(false);
    };
    hooks.ShowLineColumn = [this](const QString& field) {
        data_->PODetail.FieldByName(field).SetVisible(true);
        SaveAndRebuildGridColumns(*this, UseAdvancedApproval);
    };
    hooks.RequestApproval = [this] { ApprovalsClick(); };
    hooks.LockOrder = [this, &orderClaimed] {
        data_->LockOrder();
        orderClaimed = true;
    };
    // The subcontract details on the pages are the ones refreshed and
    // checked, so that what the user sees is what was tested.
    hooks.RefreshVendorInsurance = [this] {
        TtbTable& details = data_->poheadsd;
        if (details.State() == TDataSetState::dsEdit || details.State() == TDataSetState::dsInsert)
            details.Post();
        details.Refresh();
        orders::RefreshVendorInsurance(details, data_->POHeader);
    };
    hooks.CheckSubcontractInsurance = [this] {
        orders::CheckSubcontractInsurance(data_->poheadsd,
            data_->POHeader.FieldByName(QStringLiteral("podate")).AsDateTime().date(),
            orders::InsuranceControlLevels(), orders::InsuranceCheckUse::Order);
    };
    hooks.InsertBlankOrder = [this] {
        // The deleted order's claim goes with it.
        data_->UnlockOrder();
        data_->POHeader.Insert();
    };
    hooks.RefreshFormTables = [this] {
        RefreshFormTables({ &data_->POHeader, &data_->ListPO });
    };
    return hooks;
}

void TPOEntry::CommitClick()
{
    bool orderClaimed = false;
    POOrderActions actions(
        QZDM->KQDATA, data_->POHeader, data_->PODetail, data_->LineFlags, *GFDM, OrderHooks(orderClaimed));
    // The action releases the order's claim row when it ends; the window's
    // data forgets the claim too, so that the next change claims it again.
    try {
        actions.CommitOrder();
    } catch (...) {
        if (orderClaimed)
            data_->UnlockOrder();
        throw;
    }
    if (orderClaimed)
        data_->UnlockOrder();
}

void TPOEntry::DeleteClick()
{
    bool orderClaimed = false;
    POOrderActions actions(
        QZDM->KQDATA, data_->POHeader, data_->PODetail, data_->LineFlags, *GFDM, OrderHooks(orderClaimed));
    actions.DeleteOrder();
}

void TPOEntry::ApprovalsClick()
{
    TDataSet& header = data_->POHeader;
    if (header.FieldByName(QStringLiteral("postatus")).AsInteger() != 1) {
        dialogs().showMessage(QStringLiteral("The approvals system only operates for pending orders."));
        return;
    }
    const int state = header.FieldByName(QStringLiteral("approvalstate")).AsInteger();
    if (state == orders::ApprovalState::NotRequested || state == orders::ApprovalState::Denied) {
        orders::RequestOrderApproval(header, AdviceMails);
        return;
    }
    // Only an approver under advanced approval moves a requested order on.
    if (state != orders::ApprovalState::Requested || !UseAdvancedApproval || UserID.isEmpty())
        return;
    GFDM->LoadUserApprovalLimits(UserID);
    orders::CheckApprovalLimit(header.FieldByName(QStringLiteral("porevisedamt")).AsFloat(), POApprovalLimit);
    TPOEntryApprovals dialog(this, KQAPDM ? &KQAPDM->Approvals : nullptr,
        header.FieldByName(QStringLiteral("commitID")).AsString());
    if (RunDialog(dialog) == QDialog::Accepted)
        orders::ApplyApprovalDecision(header, dialog.Decision(), AdviceMails);
}

void TPOEntry::SendApprovalAdviceMails()
{
    if (AdviceMails.IsEmpty())
        return;
    TtbTable orderHeaders(&QZDM->KQDATA);
    orderHeaders.SetTableName(QStringLiteral("poheader"));
    TtbTable mailTexts(&QZDM->KQDATA);
    mailTexts.SetTableName(QStringLiteral("poemail"));
    const TableScope users(GFDM->Users);
    orders::SendAdviceMailList(orders::ComposeAdviceMails(
        AdviceMails, orders::AdviceWindow::OrderEntry, orderHeaders, GFDM->Users, mailTexts));
}

void TPOEntry::PrintClick()
{
    const TDataSet& header = data_->POHeader;
    if (blankField(header, "ponumber") || blankField(header, "supplier"))
        return;
    // What is printed is what is stored. A failing store stops the print
    // with its message rather than printing an order that differs from the file.
    data_->PODetail.CheckBrowseMode();
    data_->POHeader.CheckBrowseMode();
    data_->poheadsd.CheckBrowseMode();
    TPOEntryPrintDialog dialog(this, data_->POHeader, [this] { CommitClick(); });
    RunDialog(dialog);
}
