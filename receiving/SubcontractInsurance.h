#pragma once
// The insurance check of a subcontract order added to a receipt: the
// order's insurance record (POHEADSD) is first offered the vendor's newer
// cover from the host, then checked against the company's levels (POCTRL
// subins1..4: 1 no check, 2 warning, 3 and 4 refusal) in the order general
// liability, automobile, workers' compensation, umbrella.

#include <functional>

#include <QString>

class TtbDatabase;

// Refuses (EAbort, after its message) an order whose insurance of a checked
// kind is incomplete or expired before the order date. mayEnterOrders: the
// user may enter orders (the update from the vendor is offered only then).
// Does nothing for an order without an insurance record.
void CheckSubcontractInsurance(TtbDatabase& database, const QString& orderNumber, bool mayEnterOrders);
