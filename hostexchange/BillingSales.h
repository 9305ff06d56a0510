#pragma once
// Update from Billing: the open lines of the host's billing (BILLED_BLI_R8)
// whose standard item is an inventory item become stock transactions, a
// billing sale (type 8) or, with job issues on and a job on the line, a
// billing job issue (type 12); the lines taken are then marked in the host
// under the owner name of record type 8, with BillingOwnerNameInUse set so
// that the billing module leaves the file to that write.
//
// A billing line becomes a stock row at most once: the row carries the
// line's key in its note, and a line whose key is already booked is only
// marked in the host. So a run that ends between the stock posting and the
// host marks is finished by the next one without a second posting.

#include <functional>
#include <vector>

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class TKQBLDM;
class TQZDM;
class VendorSession;

namespace hostexchange {

struct BillingLine {
    QString customer, contract;
    QDate generated;
    int generation = 0, sequence = 0;
    QString standardItem, job, extra, costCode, category, unit;
    double units = 0, amount = 0;
    // The stock location chosen for the line (step 1).
    QString location;
    // Set once the line is booked (or found booked) or cleared; marked in
    // the host by the next write.
    bool taken = false;
};

// The unit values of a billing line's stock row: cost (d) and the value the
// cost send books for the sale or job (B).
struct BillingUnitValues {
    double cost = 0;
    double markup = 0;
};

// What a line's item holds at the line's location and in all.
struct BillingStockFigures {
    int costingMethod = 0;
    double locationQuantity = 0, locationValue = 0;
    double itemQuantity = 0, itemValue = 0;
    double mostRecentCost = 0, standardCost = 0;
};

// The location's average, else the item's, else the most recent cost;
// standard-cost (2) and most-recent-cost (5) items mark up at that cost.
BillingUnitValues BillingCostingRule(const BillingStockFigures& figures);

// The line's identity in the host, as its stock row carries it.
QString BillingLineKey(const BillingLine& line);

class BillingSalesUpdate final {
public:
    // Reads the settings of CONTROL and the items' interface codes.
    BillingSalesUpdate(TQZDM& module, TKQBLDM& billing, VendorSession& session);

    // Whether some item has no billing interface code.
    bool ItemsWithoutReference() const { return itemsWithoutReference_; }

    // Reads the open lines the settings offer, with their preset locations,
    // cost codes and categories.
    void Load();
    std::vector<BillingLine> Lines;

    // "Not a stock item. Will not be updated", a missing cost code or
    // category, or blank.
    QString Status(const BillingLine& line) const;

    // Step 3: books every line with a location and no "Missing" status in
    // one transaction, then marks the lines taken in the host. Returns the
    // counters of the stock rows written (for the journal). Throws the
    // window's message when the booking fails (nothing booked) or the marks
    // fail (booking kept; the next run marks those lines without booking).
    QList<qint64> PostSales(const QDate& accountingDate);

    // Step 4: marks every line whose standard item is no item's code.
    void Clear();

    // For the window while a step works: one call per line the posting
    // reads, then the number of lines about to be marked in the host.
    std::function<void(int done, int total)> OnProgress;
    std::function<void(int lines)> OnMarking;

private:
    // Marks the lines taken in the host and drops them from Lines; throws
    // failure when it cannot.
    void markTaken(const QString& failure);
    QSet<QString> bookedLineKeys() const;

    TQZDM& module_;
    TKQBLDM& billing_;
    VendorSession& session_;
    bool itemsWithoutReference_ = false;
    // Upper-case interface code -> item code.
    QHash<QString, QString> itemByReference_;
    QHash<QString, QString> defaultCostCodes_;
    bool useReference2_ = false, jobItems_ = false, jobIssues_ = false;
    QString defaultCostCode_, defaultCategory_, stockAccount_, costAccount_;
};

}
