// "&Edit PO" of the receipt window: the order card in receipt mode, which
// mirrors each stored line of a blanket order into this receipt.
#include "receiving/forms/UPORec.h"

#include "data/UQZDM.h"
#include "data/forms/GridHelpers.h"
#include "orders/forms/UPODetail.h"
#include "platform/ui/DialogService.h"
#include "receiving/PORecData.h"
#include "receiving/ReceiptNumbering.h"

void TPORec::EditPOBtnClick()
{
    if (!data_->MayEnterOrders()) {
        dialogs().showMessage(QStringLiteral("You do not have permission to enter orders."));
        return;
    }
    POCardForReceipt = true;
    POCardEditable = false;
    POCardReceiptNo = data_->RecHeader.FieldByName(QStringLiteral("recnumber")).AsString();
    const QString order = data_->RecDetail.FieldByName(QStringLiteral("ponumber")).AsString();
    {
        TPOCard card(this, order, [this](POCardData& card) {
            card.NextReceiptLineNo = [] { return NextRecLineNo(*QZDM); };
            // The blanket tolerance is the second of the user's override limits.
            card.BlanketTolerance = data_->OverrideLimits[1];
        });
        RunDialog(card);
    }
    RefreshFormTables({ &data_->PODetail, &data_->RecTrans, &data_->POHeader });
    data_->LoadReceiptLines();
    data_->RecalcReceiptTotals();
    RefreshLines();
}
