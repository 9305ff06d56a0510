/*
 * Feeds the host's inquiry vendors to the shared window; KQAPDM must exist first.
 */
#include "inquiries/forms/UPObySupplier.h"

#include "data/host/UKQAPDM.h"

TPObySupplier::TPObySupplier(QWidget* parent)
    : TOrdersByMaster(OrdersByMaster::Vendor, KQAPDM->InqSuppliers, QStringLiteral("Purchase Orders by Vendor"),
          QStringLiteral("PObySupplier"), 1707, parent)
{
}
