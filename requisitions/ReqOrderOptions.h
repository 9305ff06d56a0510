#pragma once
// The options of one run that turns requisition lines into orders, as the
// dialog "Generate Orders from Requisitions" hands them over, and the
// settings that dialog keeps per user between runs.
//
// A range is active when either bound holds text (or a date). An empty bound
// leaves the range open on its side, so "From 200" alone takes 200 and every
// code above it. Texts compare by character code, both bounds inclusive.

#include <array>

#include <QDate>
#include <QString>
#include <QStringList>

inline constexpr int kWbsRanges = 12;

struct ReqTextRange {
    QString First, Last;
    bool Active() const;
    bool Holds(const QString& value) const;
};

struct ReqDateRange {
    QDate First, Last;
    bool Active() const { return First.isValid() || Last.isValid(); }
    bool Holds(const QDate& value) const;
};

// The GenerateOrderType of a run whose orders are of both kinds: the vendors
// of GenerateVendorType get subcontracts, every other vendor purchase orders.
// The other settings are an order type (orders::OrderType::PurchaseOrder or
// Subcontract): every order of that type. The number is the unit-rate order
// type's by chance only; a run never makes unit-rate orders.
inline constexpr int kMixedGeneratedOrders = 3;

struct ReqOrderOptions {
    ReqTextRange Vendor, Job, CostCode;
    ReqDateRange DeliveryDate;
    std::array<ReqTextRange, kWbsRanges> WBS;
    bool SeparateByCostCode = true;
    int GenerateOrderType = kMixedGeneratedOrders;
    int GenerateVendorType = 0;
};

// The entries of the dialog's range lists: vendors (an empty one too), jobs
// and cost codes sorted, WBS values in the order they first appear.
struct ReqOrderRangeLists {
    QStringList Vendors, Jobs, CostCodes;
    std::array<QStringList, kWbsRanges> WBS;
};

// "RequGenPO" OrderCreateType (1 purchase orders, 2 subcontracts, else mixed)
// and "ReqGenPO" VenType and SeparateOrders, under Software\Quorvel of the
// current user.
struct ReqGenPOSettings {
    int OrderCreateType = 3;
    int VenType = 0;
    bool SeparateOrders = true;
    static ReqGenPOSettings Load();
    void Save() const;
};

// Subcontracts may be generated: POCTRL usepo4 is set and, when the current
// user has a USERS record, that record's potype4 too. Assumes QZDM and GFDM.
bool SubcontractsAllowed();

// The kinds of range boxes of the dialog, for the check on leaving one.
enum class ReqRangeKind { Vendor, Job, CostCode, WBS };

// The text of a range box being left: blank stays as it is; otherwise it is
// normalised (vendor, job and cost code to their host form, WBS unchanged)
// and must be an entry of the box's list. Throws Exception "Vendor code not
// a valid selection.", "Job code ...", "Cost code ..." or "Code not a valid
// selection.".
QString CheckedRangeEntry(ReqRangeKind kind, const QString& text, const QStringList& entries);
