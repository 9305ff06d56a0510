#pragma once
// The raw SQLite side of the stock step of a received stock line, shared by
// the receipt posting and receipt import benchmarks and the invoice posting
// benchmark's items typed on the invoice: the item's cost, date
// and quantities on hand and on order, the vendor's item (updated or
// added), the item at its location (updated or added), a stock transaction
// from the next counter and a cost layer from the company's sequence, both
// counters stepped in memory and stored once (bench/EndState.h).

#include <memory>

#include <QByteArray>
#include <QString>

namespace db {
class SqlConnection;
class SqlStatement;
}

namespace bench {

class RawCounter;

struct RawStockLine {
    QByteArray item, location, receipt, vendor;
    qint64 date = 0; // a day number, as the store keeps dates
    QByteArray order, reference, description, account;
    double units = 0;
    double value = 0;
    double unitCost = 0;
};

// Where a line's stock comes from: a received order line by default; an
// item typed on an invoice comes off no order and its stock transaction is
// stamped with the day of posting.
struct RawStockOrigin {
    bool offOrder = true;
    // The stock transaction's date stamp (a day number) when not the line's date.
    qint64 stamp = 0;
};

class RawStockStep final {
public:
    // Prepares the statements (before any timing starts).
    explicit RawStockStep(db::SqlConnection& sql);
    ~RawStockStep();
    // Reads the counters: the first thing inside the raw side's transaction.
    void Begin();
    // Writes the step of one line; returns its stock transaction's counter.
    qint64 Post(const RawStockLine& line, const RawStockOrigin& origin = {});
    // The next stock transaction counter, for a stock transaction of another
    // kind written beside the steps (numbered in one run with theirs).
    qint64 TakeCounter();
    // Stores the company's cost sequence: the last thing before the commit.
    void Finish();
    // The user the stock transactions name, as the posting's UserID does
    // (none unless set).
    QByteArray OperatorName;

private:
    db::SqlConnection& sql_;
    db::SqlStatement *item_, *vendorItem_, *vendorItemInsert_, *location_, *locationInsert_, *stockTran_, *layer_;
    std::unique_ptr<RawCounter> counter_, costSequence_;
    // The counters' statements, their tables looked up once.
    QString counterRead_, costRead_, costStore_;
};

}
