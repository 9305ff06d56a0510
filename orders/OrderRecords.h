#pragma once
// The code values of the order records (POHEADER, PODETAIL and the files that
// hang on them) and the calculated fields order entry shows beside the stored
// ones. The layouts themselves are the table definitions POHEADER, PODETAIL,
// POHEADSD, POHMISC, PODETSCR, PODETNT, PODTATCH, POHATCH, POFOB and POSHPVIA.

#include <QString>
#include <QStringList>

class TDataSet;

namespace orders {

// POHEADER postatus. Every status above Pending counts as committed for the
// header guards (vendor, dates, type, authorisation codes, blanket value).
namespace OrderStatus {
inline constexpr int Pending = 1;
inline constexpr int Committed = 2;
inline constexpr int ReceiptInProgress = 3;
inline constexpr int PartiallyReceived = 4;
inline constexpr int Complete = 5;
inline constexpr int Void = 6;
}

// "Pending" .. "Void" for the codes above; empty for any other code.
QString OrderStatusName(int postatus);
// postatus above Pending: the header fields of a committed order are frozen.
bool HeaderIsCommitted(int postatus);

// POHEADER potype, stored as the text "1" to "4".
namespace OrderType {
inline constexpr int PurchaseOrder = 1;
inline constexpr int Blanket = 2;
inline constexpr int UnitRate = 3;
inline constexpr int Subcontract = 4;
}
inline constexpr int kOrderTypeCount = 4;

// "Purchase Order", "Blanket Order", "Unit Rate Order", "Subcontract Order":
// type n is at position n - 1.
const QStringList& OrderTypeNames();
// The stored code of a type ("1" .. "4").
QString OrderTypeCode(int type);
// The type of a stored code; PurchaseOrder for an empty code or one outside 1-4.
int OrderTypeOf(const QString& potype);
// The POTypeDesc of a stored code: the name of OrderTypeOf(potype).
QString OrderTypeDescription(const QString& potype);

// The largest blanket value (POHEADER blanketamt) of a blanket order.
inline constexpr double kMaxBlanketValue = 999999999;

// POHEADER approvalstate.
namespace ApprovalState {
inline constexpr int NotRequested = 0;
inline constexpr int Requested = 1;
inline constexpr int Denied = 2;
inline constexpr int ReadyToCommit = 3;
}
// "Approval Requested", "Approval Denied", "Ready to Commit"; "Not Requested"
// for 0 and any other code.
QString ApprovalStateName(int approvalstate);

// The Status of the order picker, from the flags: "Pending" or "Committed",
// then "Voided" when voided, and last "Committed to accounting" when sent to
// the host (the last true test wins).
QString PickerStatus(bool committed, bool voided, bool postedtokq);

// Adds the calculated fields of the header in order entry to a closed
// POHEADER data set: Status, POTypeDesc, ApprvalStatus (strings) and
// BlanketBal (money).
void AddOrderHeaderCalcFields(TDataSet& headers);
// Fills them for the current record; for the data set's OnCalcFields.
// BlanketBal = blanketamt - poorigamount.
void CalcOrderHeaderFields(TDataSet& headers);

// Stores the order line being typed before a command judges the order (a
// commit): what its open grid cell holds goes in first (the data set's
// UpdateRecord), and a line left with neither a description nor a value is
// dropped rather than stored.
void StoreLineBeingTyped(TDataSet& lines);

// Adds the calculated fields of a line in order entry to a closed PODETAIL
// data set: prepostamt, preposttaxamt, GrossValue (money) and Notes (integer).
void AddOrderLineCalcFields(TDataSet& lines);
// Fills them for the current record: prepostamt and preposttaxamt are the
// value and tax as read from the file before the current edit (0 for a new
// line), GrossValue = value + tax, Notes = 1 when notesflag is set, else 0.
void CalcOrderLineFields(TDataSet& lines);

// The POHEADSD field names of an insurance group begin with its prefix
// ("sgl" + "co", "pcy", "effd", "expd", "lim"), numbered as the settings
// POCTRL subins1..subins4 and the captions InsuranceType1..4 are: 1 general
// liability "sgl", 2 automobile "sat", 3 workers compensation "swc", 4
// umbrella "sum". Empty for any other group.
QString InsuranceFieldPrefix(int group);

// The text copying puts into a line's code fields when the copied code does
// not exist; the order cannot be committed while a line carries it.
inline const QString kErrorMarker = QStringLiteral("ERROR");
// PODETAIL fields that may carry the marker.
const QStringList& ErrorMarkerFields();
// The grid columns that paint the marker red.
const QStringList& ErrorMarkerColumns();
// Whether a stored code is the marker (blanks around it ignored).
bool IsErrorMarker(const QString& value);
// Whether the grid paints this field's value red.
bool ShowsErrorMarker(const QString& fieldName, const QString& value);
// The marker fields of the current line that carry it, in ErrorMarkerFields order.
QStringList FieldsWithErrorMarker(const TDataSet& line);

}
