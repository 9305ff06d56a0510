/*
 * Hands the receipt header's data source to the shared summary vendor dialog.
 */
#include "receiving/forms/UPORecSupDet.h"

#include "receiving/PORecData.h"

TPORecSupDet::TPORecSupDet(PORecData& data, QWidget* parent)
    : TSummaryVendorDialog(data.dsRecHeader, parent)
{
    setObjectName(QStringLiteral("PORecSupDet"));
}
