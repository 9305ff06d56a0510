#pragma once
// The rules of an item's companion records as the item master's pages keep
// them: its units (the stocking unit always at factor 1), its vendors (one
// preferred), its vendor contracts, its location figures, its alternates
// and its set members; and the standard units list the unit lists offer.
// Every table here is a detail of the item master's item table, so a new
// row takes the item's code.

#include <QDate>
#include <QString>

class TDataSet;
class TtbDatabase;
class TtbTable;

namespace inventory {

// Units (UNITSOFM): the stocking unit's factor must be 1, any other above
// 0; a row without a unit is not stored; a second row for a unit asks
// whether to cancel it; the stocking and the default purchasing unit's rows
// cannot be deleted; a stored unit missing from the standard list is added
// there with its factor.
void AttachUnitRowRules(TtbTable& units, TDataSet& item);

// The item's row for its stocking unit gets factor 1, added when missing.
void PutStockingUnitRow(TtbDatabase& database, const QString& item, const QString& unit);
// A row for the default purchasing unit when the item has none, at the
// standard list's default conversion (1 for a unit not in the list).
void PutPurchasingUnitRow(TtbDatabase& database, const QString& item, const QString& unit);
// Adds unit to the standard list with factor as its default conversion when
// the list lacks it (any case).
void KeepStandardUnit(TtbDatabase& database, const QString& unit, double factor);
// Fills an empty standard list from the units of all items, each unit once
// with the factor of its first row in file order. Returns the units added.
int FillStandardUnitsFromItems(TtbDatabase& database);

// Vendors (ICSUPPITMS): a saved row's vendor stays; a new one is put into
// the host's key form and must be a host vendor; a row needs item and
// vendor; a second row for a vendor asks whether to cancel it.
void AttachVendorRowRules(TtbTable& vendors);
// Makes vendor the item's only preferred vendor, in one transaction.
void MakePreferredVendor(TtbDatabase& database, const QString& item, const QString& vendor);

// Contracts (ICCONTRACT): location and vendor of a saved contract stay; the
// location must exist, the vendor be a host vendor; a start date after the
// end date is refused; a second contract for a location and vendor asks
// whether to cancel it.
void AttachContractRules(TtbTable& contracts);
// Deletes the item's contracts that end on or before `to` (a real end date
// only), in one transaction. Returns how many.
int PurgeContracts(TtbDatabase& database, const QString& item, const QDate& to);

// Location figures (ITEMLOCS): a saved row's location stays; the default
// vendor is put into key form and must be a host vendor; a second row for a
// location asks whether to cancel it; a row with a balance is not deleted.
void AttachItemLocationRules(TtbTable& locations);

// Alternates (ICALTERN) and set members (ICITMSET) of item: never the item
// itself, an item on file, once each; the member's or alternate's
// description is copied in.
void AttachAlternateRules(TtbTable& alternates, TDataSet& item);
void AttachSetMemberRules(TtbTable& members, TDataSet& item);

}
