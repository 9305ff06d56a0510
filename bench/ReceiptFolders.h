#pragma once
// The folders of the receipt benchmarks (posting and unposting): receipt
// 000001 of vendor ACME holding order "100" (or orders "100", "101" ...,
// line i on the (i % orders)-th) with n FIFO stock lines, one item
// each (10 units at 2.50 received at MAIN; half of the items with a row at
// MAIN), the company's default location MAIN. ReceiptSession opens such a
// folder as the program does and shows the receipt in the receipt window's
// data, ready for the posting layer.

#include <functional>
#include <map>
#include <memory>

#include <benchmark/benchmark.h>

#include <QDate>
#include <QString>

#include "bench/OrderFolders.h"

class PORecData;
class PORecView;
class TGFDM;

namespace db {
class SqlConnection;
class SqlStatement;
}

namespace bench {

inline const QString kReceipt = QStringLiteral("000001");
inline const QString kVendor = QStringLiteral("ACME");
inline const QDate kReceived { 2026, 3, 2 };

QString receiptItemCode(int line);

// The number of the receipt's order-th order (from 0): "100", "101" ...
QString receiptOrderNumber(int order);

// A fresh copy of the folder of a receipt of n lines over orders orders,
// entered as documentType (3 an invoice, 1 a delivery docket), made on
// first use.
QString freshReceiptCopy(int lines, int documentType, int orders = 1);

// The quoted SQL table of a file of the store: tableOf of bench/OrderFolders.h.
// The first row of query's result, its columns joined by "|" (the end
// states the two sides of a benchmark compare).
QString firstRowText(db::SqlConnection& sql, const QString& query, int columns);

class RawStockStep;

// The raw side's statements by name, prepared before the timing starts, and
// the shared stock step where the side writes one.
struct RawStatements {
    db::SqlConnection& sql;
    std::map<QString, db::SqlStatement*> statements;
    RawStockStep* stock = nullptr;
    db::SqlStatement& operator[](const char* name) const { return *statements.at(QLatin1String(name)); }
};

// The line counts of the receipt benchmarks (bench::receiptSizes), one
// iteration each, for a benchmark registered by BENCHMARK.
void ReceiptSizes(benchmark::internal::Benchmark* benchmark);

// The modules of the program on folder with the receipt shown (its order
// lines' working fields left as the folder holds them); shown() tells
// whether it could be. The destructor closes everything again.
class ReceiptSession final {
public:
    explicit ReceiptSession(const QString& folder);
    ~ReceiptSession();
    ReceiptSession(const ReceiptSession&) = delete;
    ReceiptSession& operator=(const ReceiptSession&) = delete;

    PORecData& data() { return *data_; }
    bool shown() const { return shown_; }

private:
    std::unique_ptr<TGFDM> locks_;
    std::unique_ptr<PORecView> view_;
    std::unique_ptr<PORecData> data_;
    bool shown_ = false;
};

}
