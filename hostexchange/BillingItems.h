#pragma once
// Send Items to Billing: every item becomes a standard billing item of the
// host's billing (STANDARD_BLS_R4), found again by its billing interface code.
// The host file is written record by record under the owner name of record
// type 4, which is given back however the send ends.

#include <functional>

#include <QString>

class TKQBLDM;
class TtbDatabase;
class VendorSession;

namespace hostexchange {

// POptionsLst's options, in the order the dialog lists them.
enum class BillingUnitPrice { UnitCost = 0, UserField3, UserField4 };

struct BillingItemsResult {
    int updated = 0;
    int added = 0;
    // Items whose record the host refused to add.
    int notAdded = 0;
};

// A free billing interface code for an item code (the item master's rule).
QString MakeBillingReference(TtbDatabase& database, const QString& itemCode);

// Whether any item has no billing interface code yet.
bool ItemsWithoutBillingReference(TtbDatabase& database);

// Adds or updates the standard billing item of every item. progress is
// called with (done, total) before each item. An error while updating a
// record ends the send (records written before it stay); a record the host
// will not add is counted as not added and the send goes on.
BillingItemsResult SendItemsToBilling(TtbDatabase& database, TKQBLDM& billing, VendorSession& session,
    BillingUnitPrice price, const std::function<void(int, int)>& progress = {});

// The completion message.
QString BillingItemsMessage(const BillingItemsResult& result);

}
