#pragma once
// What the billing tests share on the sample company: the settings the
// walk-through sets before Update from Billing, and the host's marks of the
// billing lines.

#include <QString>

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/UKQBLDM.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"

namespace billingfixture {

// Job lines offered and taken as job issues of category MAT.
inline void offerJobIssues()
{
    TtbTable control(&QZDM->KQDATA);
    OpenTableOn(control, "control");
    control.Edit();
    control.FieldByName(QStringLiteral("snjobitems")).SetAsBoolean(true);
    control.FieldByName(QStringLiteral("snjiissues")).SetAsBoolean(true);
    control.FieldByName(QStringLiteral("sndefaultcat")).SetAsString(QStringLiteral("MAT"));
    control.Post();
}

// The host's IIMISC of each billing line, in line order.
inline QString lineMarks()
{
    TtbTable& lines = KQBLDM->BILLINGITEM;
    openIfClosed(lines);
    lines.Refresh();
    QString found;
    for (lines.First(); !lines.Eof(); lines.Next())
        found += QString::number(lines.FieldByName(QStringLiteral("IIMISC")).AsInteger());
    return found;
}

}
