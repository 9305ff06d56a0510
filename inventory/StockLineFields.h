#pragma once
// What the rules of transfer and receipt lines share: the items, units and
// locations they look up, and the ledger-account columns (debitac,
// creditac), kept in the host's key form and checked against the host's GL
// accounts.

#include <QString>

#include "platform/db/Table.h"

class TDataSet;

namespace inventory {

class StockLineLookups final {
public:
    explicit StockLineLookups(TtbDatabase& database);

    // Positions Items on the item, read afresh (another workstation may have
    // just added it); whether it is on file.
    bool FindItem(const QString& item);
    // Refuses a location that is given but not on file: "Invalid Location".
    void CheckLocation(const QString& location);

    TtbTable Items;
    // UNITSOFM in the order of item and unit.
    TtbTable Units;
    TtbTable Locations;
};

// Attaches the checks to the line table's debitac and creditac ("Invalid
// Debit Account." / "Invalid Credit Account."), and, when
// intercompanyKeyForm, brings icdebitac and iccreditac to key form unchecked.
void AttachLineAccountRules(TDataSet& lines, bool intercompanyKeyForm);

}
