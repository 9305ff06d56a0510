#pragma once
// The rules of the company's setup lists: standard texts, payment terms,
// retainage rules, vendors' alternate addresses, job and vendor price lists
// and the custom lists of user-field values. Each Attach function sets the
// handlers of a table the list window edits (call before opening it); the
// windows only lay out the grids and buttons.

#include <QString>

class TtbDatabase;
class TtbTable;
class TDataSet;

// Standard texts (ARINVSTD): a code is required once the row has text, and a
// stored row's code cannot change (the change is undone and refused).
void AttachStdTextRules(TtbTable& stdText);

// Payment terms (ARTERMS): a code is required.
void AttachTermsRules(TtbTable& terms);

// Retainage rules (PORETRULE): a code is required and unique; a repeated
// code is refused and the row stays in edit for the user to correct.
void AttachRetentionRules(TtbTable& retentions);

// A row a list window is left with: posted when keep says so, else cancelled.
// Nothing happens when the table is browsing.
void StoreOrDropPendingRow(TDataSet& table, bool keep);

// The code a new alternate address of vendor gets: the vendor code's first
// seven characters and three digits, one more than the number ending the
// vendor's highest code (1 when that is not a number, 001 without one). When
// that number passes 999 or is taken, the first number no address of the
// vendor uses (read through a view of its own on database). Throws
// Exception when all 999 numbers are in use.
QString NextShipToCode(TtbDatabase& database, const QString& vendor);

// Appends a new alternate address of vendor (key form) to shipTo. With
// copyHostAddress it gets NextShipToCode and the host vendor's name, address,
// city, state, zip, phone and fax; without, only its vendor.
void AppendShipTo(TtbTable& shipTo, const QString& vendor, bool copyHostAddress);
// The host vendor of an entry: as typed, else in key form; empty when
// neither exists.
QString FindHostVendor(const QString& entry);

// Job and vendor price lists (ICJOBPRICING) over the price-list codes
// (ICPRICECODE, opened by the caller): the job and vendor are host codes in
// key form that must exist (a blank one is allowed), the price list must be
// one of the codes; a second row for a job and vendor is refused and dropped.
// Adds the calculated fields "JobDesc", "PriceListDesc" and "VendorName".
void AttachJobPriceListRules(TtbTable& jobPrices, TtbTable& priceCodes);
// Closing: a pending row with a job and a price list is stored, any other dropped.
void CloseJobPriceList(TtbTable& jobPrices);
// The refusal of a price list not in the codes.
QString InvalidPriceListMessage(const QString& entry);

// A custom list of user-field values (PODUSER1/2, RECUSER1/2): a row the
// file refuses is not stored and the user is told so; it stays in edit.
void AttachCustomListRules(TtbTable& list);
