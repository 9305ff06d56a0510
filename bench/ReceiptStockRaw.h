#pragma once
// The raw SQLite side of the stock step of a received stock line, shared by
// the receipt posting and receipt import benchmarks and the invoice posting
// benchmark's items typed on the invoice: the item's cost, date
// and quantities on hand and on order, the vendor's item (updated or
// added), the item at its location (updated or added), a stock transaction
// from the next counter and a cost layer from the company's sequence; and
// what both benchmarks share around it.

#include <QByteArray>
#include <QString>

namespace benchmark {
class State;
namespace internal {
    class Benchmark;
}
}

namespace db {
class SqlConnection;
class SqlStatement;
}

namespace bench {

// Whether `reached` is the end state the first run of this size reached (the
// first run's is kept, whichever side it was); a difference is reported and
// skips the benchmark with an error.
bool SameEndState(benchmark::State& state, int size, const QString& reached);

struct RawStockLine {
    QByteArray item, location, receipt, vendor, date, order, reference, description, account;
    double units = 0;
    double value = 0;
    double unitCost = 0;
};

// Where a line's stock comes from: a received order line by default; an
// item typed on an invoice comes off no order and its stock transaction is
// stamped with the day of posting.
struct RawStockOrigin {
    bool offOrder = true;
    // The stock transaction's date stamp when not the line's date.
    QByteArray stamp;
};

class RawStockStep final {
public:
    // Prepares the statements (before any timing starts).
    explicit RawStockStep(db::SqlConnection& sql);
    // Writes the step of one line; returns its stock transaction's counter.
    qint64 Post(const RawStockLine& line, const RawStockOrigin& origin = {});

private:
    db::SqlConnection& sql_;
    db::SqlStatement *item_, *vendorItem_, *vendorItemInsert_, *location_, *locationInsert_, *stockTran_,
        *counterRead_, *costSequence_, *costSequenceRead_, *layer_;
};

}
