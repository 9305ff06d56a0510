/*
 * Feeds the host's equipment table to the shared window; KQEQDM must exist first.
 */
#include "inquiries/forms/UPObyEquip.h"

#include "data/host/UKQEQDM.h"

TPObyEquip::TPObyEquip(QWidget* parent)
    : TOrdersByMaster(OrdersByMaster::Equipment, KQEQDM->EQUIPMENT, QStringLiteral("Orders by Equipment"),
          QStringLiteral("PObyEquip"), 1708, parent)
{
}
