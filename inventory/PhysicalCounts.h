#pragma once
// Preparing a location for a physical count and bringing in the counts of
// handheld devices (PITEMLOC). The count data live in the item-location rows
// (ITEMLOCS) and in the location's prepared flag; the rows of a location are
// read through ITEMLOCS key 2 (location, itemcode) as a key range, so no
// location code, quotes and all, is ever part of a filter text.

#include <functional>

#include <QString>
#include <QStringList>

class TQZDM;
class TtbDatabase;

namespace inventory {

enum class Preparation { Prepared, NoItemsStocked };

// Whether location is in LOCATION; false for a blank code.
bool LocationExists(TQZDM& module, const QString& location);
// Whether location is marked prepared for a count.
bool LocationPrepared(TQZDM& module, const QString& location);

// Marks location prepared and freezes, for every item stocked there, the
// quantity and unit rate of this moment, throwing away earlier counts and
// new rates. One transaction: a failure leaves the location and its rows as
// they were. Throws Exception with the window's text for a blank or unknown
// location; a location without items stays marked prepared.
Preparation PrepareLocation(TQZDM& module, const QString& location);

// The text a count is stored as in ITEMLOCS.stocktakecount: the shortest
// general form of the number (12.5, 80, -3).
QString CountText(double count);

// ITEMLOCS.stocktakecount holds this many characters; a longer count is
// refused, never cut (a cut count would post a wrong quantity).
inline constexpr int CountTextSize = 10;
// The refusal of a typed count that does not fit.
QString CountTooLongText(const QString& count);

struct MobileImport {
    int counted = 0;
    int kept = 0;
    // The handheld rows refused because their count does not fit, or
    // because their item code may be the cut beginning of a longer code
    // stocked at the location, one message each naming the item and why;
    // the rows stay in PITEMLOC.
    QStringList refused;
    // The counts a handheld row replaced (one typed before, or an earlier
    // row of the same item), one message each naming the item, the
    // location, the count replaced and the new one.
    QStringList replaced;
};

// Takes the handheld counts of location from PITEMLOC into its item-location
// rows and deletes the rows it used; a later row of an item replaces the
// count an earlier one or the user gave (named in replaced). A row naming an
// item not stocked at the location, whose count does not fit Actual Count,
// or whose code fills the handheld's field and begins a longer item code
// stocked there (the handheld keeps only the field's characters, so the
// count may be of the longer item) stays for a later import (the latter two
// named in refused). One transaction. Throws Exception
// with the not-prepared text when the location is not prepared. progress is
// called with (done, total) after each row.
MobileImport ImportMobileCounts(
    TQZDM& module, const QString& location, const std::function<void(int, int)>& progress = {});

// Writes one count as the handheld software does (for the demo and tests).
// Throws Exception for an item code longer than the handheld's field: cut,
// it would be counted against another item.
void WriteMobileCount(TtbDatabase& database, const QString& item, const QString& location, double count);

// "This location has not been prepared." ...
QString NotPreparedText();

}
