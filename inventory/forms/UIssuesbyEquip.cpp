/*
 * Sets up the shared issues window over KQEQDM's EQUIPMENT table, so KQEQDM must exist first.
 */
#include "inventory/forms/UIssuesbyEquip.h"

#include "data/host/UKQEQDM.h"

TIssuesbyEquip::TIssuesbyEquip(QWidget* parent)
    : TIssuesByMaster(inventory::IssuesByMaster::Equipment, KQEQDM->EQUIPMENT, QStringLiteral("Issues by Equipment"),
          QStringLiteral("IssuesbyEquipTransGrid"), 2702, parent)
{
}
