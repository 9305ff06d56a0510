/*
 * Ties the three stock tables to one database and links part locations to the current part, so
 * moving in SMItems narrows SMItemLocs.
 */
#include "data/host/UKQSMDM.h"

TKQSMDM* KQSMDM = nullptr;

TKQSMDM::TKQSMDM(TtbDatabase& smd)
{
    for (TtbTable* table : {&SMItems, &SMItemLocs, &SMLocs})
        table->SetDatabase(&smd);
    SMItems.SetTableName(QStringLiteral("PARTS"));
    SMItemLocs.SetTableName(QStringLiteral("LOCITEMS"));
    // The index leads with SYSPARTNBR, the field the master link matches on.
    SMItemLocs.SetIndexName(QStringLiteral(" 1 - SYSPARTNBR+STOCKLOC"));
    SMItemLocs.SetMasterSource(&dsSMItems);
    SMItemLocs.SetMasterFields(QStringLiteral("SYSPARTNBR"));
    SMLocs.SetTableName(QStringLiteral("STOCKLOC"));
}

TKQSMDM::~TKQSMDM()
{
    SMItemLocs.Close();
    SMItems.Close();
    SMLocs.Close();
}
