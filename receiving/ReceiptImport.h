#pragma once
// The receipt import (TImportReceipts' work, no display): a comma-separated
// file of delivered order lines becomes receipts, one per delivery reference
// and vendor, each posted at once as a delivery docket or as an invoice.
//
// Each receipt is numbered, built and posted in one transaction of the
// central database: a failure anywhere in it takes the whole receipt back
// and its lines go to the rejects with the reason. After each commit the
// file is replaced (a new file written beside it, then renamed over it) by
// the rejects so far and every line not yet processed, so a run that ends
// early, or is killed, leaves a file whose rerun imports no line twice. The
// new file is written before the commit under a name that carries the
// receipt number; a run that finds one left behind finishes the exchange
// when that receipt was committed, and drops it when not.

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

class TQZDM;

// Receipt types the import posts as.
inline constexpr int kImportAsDeliveryDockets = 1;
inline constexpr int kImportAsInvoices = 3;

// Receipt numbers tried before the run stops.
inline constexpr int kImportReceiptNumberCandidates = 20000;

struct ReceiptImportOptions {
    QString fileName;
    // kImportAsDeliveryDockets or kImportAsInvoices.
    int receiptType = kImportAsDeliveryDockets;
    // "Reject the receipt if it exceeds the order line value".
    bool rejectOverOrderValue = false;
    // "Reject Receipts on Closed Orders".
    bool rejectClosedOrders = false;
};

struct ReceiptImportResult {
    // The receipts posted, by number, in the order they were posted.
    QStringList receipts;
    int rejected = 0;
    // Why the run stopped before the end of the file (empty when it did not).
    QString stopReason;
};

// The message shown after a run: the receipts posted and, on a line of its
// own, the lines rejected when there are any.
QString ImportClosingMessage(int posted, int rejected);

class ReceiptImport final {
public:
    explicit ReceiptImport(TQZDM& module);
    ~ReceiptImport();
    ReceiptImport(const ReceiptImport&) = delete;
    ReceiptImport& operator=(const ReceiptImport&) = delete;

    // Lines processed so far, after each line.
    std::function<void(int processed)> Progress = [](int) {};
    // After a receipt's commit, before the file is exchanged (for tests that
    // end the run at its most delicate point).
    std::function<void(const QString& receipt)> ReceiptCommitted = [](const QString&) {};

    // The whole run. Throws Exception before anything is written for a
    // missing file name ("You must select an import file first."), a missing
    // file ("Import file does not exist.") and the posting flags; a failed
    // receipt shows "An error occurred during posting and the database has
    // been rolled back." and the run goes on; any other failure ends the
    // run with the file as the last commit left it, and is thrown.
    ReceiptImportResult Run(const ReceiptImportOptions& options);

private:
    struct Work;
    std::unique_ptr<Work> work_;
    TQZDM& module_;
};
