/*
 * Sets up the summary vendor dialog on the invoice header, with Cancel hidden.
 */
#include "invoices/forms/UAPInvSupDet.h"

#include <QPushButton>

#include "invoices/APInvData.h"

TAPInvSupDet::TAPInvSupDet(APInvData& data, QWidget* parent)
    : TSummaryVendorDialog(data.dsAPINHead, parent)
{
    setObjectName(QStringLiteral("APInvSupDet"));
    CancelBtn->hide();
}
