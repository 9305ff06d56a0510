#pragma once
// The tolerance check of an entry on an order line of a receipt: what the
// user is told, and whether a Yes may still accept it, when a typed
// quantity, unit, rate or value goes beyond the order line. No dialogs: the
// receipt line rules ask the question the verdict describes.

#include <QString>

// What is typed (kind 1 quantity, 2 unit of measure, 3 unit rate, 4 value)
// and the order line it is typed on. For kind 1 q is the typed quantity, for
// kind 2 fr the new unit's factor, for kind 3 r the typed rate, for kind 4 v
// the typed value; the others are the line's current values.
struct ToleranceEntry {
    int kind = 1;
    // The order's type: 0 or 1 purchase, 2 blanket, 3 unit rate, 4 subcontract.
    int orderType = 1;
    double q = 0; // qtythistran
    double fr = 0; // convfactthistran
    double r = 0; // thistranunitrate
    double v = 0; // valuethistran
    double Qo = 0; // revqtyordered
    double Qr = 0; // qtyrecd
    double f = 0; // conversionfactor
    double ro = 0; // unitrate
    double Vo = 0; // revextendedvalue
    double Vr = 0; // valuereceived
    double qPrev = 0; // this receipt's quantity before the entry
    double vPrev = 0; // this receipt's value before the entry
    // Complete from an earlier receipt.
    bool completedEarlier = false;
    // The user's override limits po1oramt .. po4oramt.
    double limits[4] = { 0, 0, 0, 0 };
};

struct ToleranceVerdict {
    // Something to tell: the entry needs the user's word (level 1) or is
    // refused (level 2).
    bool flagged = false;
    // 1 warning with "Do you want to continue?" (Yes accepts); 2 error (refused).
    int level = 1;
    // The lines of the message joined by carriage returns.
    QString text;
};

// Kinds 1 to 3 allow the value to go over by 0.009; kind 4 allows nothing. A
// blanket order and a negative value (a credit) are never flagged; neither is
// a quantity on a unit-rate order.
ToleranceVerdict ReceiptToleranceVerdict(const ToleranceEntry& entry);
