#pragma once
// The receipt import (TImportReceipts' work, no display): a comma-separated
// file of delivered order lines becomes receipts, one per delivery reference
// and vendor, each posted at once as a delivery docket or as an invoice.
//
// Each receipt is numbered, built and posted in one transaction of the
// central database: a failure anywhere in it takes the whole receipt back
// and its lines go to the rejects with the reason. The same transaction
// records which lines the receipt took (data/ImportedLines), and the file
// is rewritten once, at the end, with the rejects and any line not
// processed; so a run that is killed or fails half way leaves the file as
// it was, and its rerun skips the lines already posted and loses none; a
// line added to a receipt after it was posted is rejected. The run holds the
// receipt import's posting flag: a second workstation importing meanwhile
// is refused.

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

#include "data/ReceiptKinds.h"
#include "platform/os/OpenedImportFile.h"

class TQZDM;

// Receipt types the import posts as.
inline constexpr int kImportAsDeliveryDockets = ReceiptType::DeliveryDocket;
inline constexpr int kImportAsInvoices = ReceiptType::InvoiceReceipt;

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
    // Why the file was not rewritten (it changed while it was imported),
    // and where its rejects went instead; empty when it was.
    QString fileNote;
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

    // After each line: the lines processed so far of the total the run
    // takes (the file's lines less those an earlier run took).
    std::function<void(int processed, int total)> Progress = [](int, int) {};
    // After a receipt's commit, and after the file was rewritten at the end
    // while the lines taken are still recorded (for tests that end the run
    // at those points).
    std::function<void(const QString& receipt)> ReceiptCommitted = [](const QString&) {};
    std::function<void()> FileWritten = [] {};
    // While the run waits for a file still being written to stand still.
    ImportFileWaiting Waiting;

    // The whole run. The file is opened once, when it has stood unchanged
    // for a moment (platform/os/OpenedImportFile), and rewritten at the end
    // only while its name still holds it unchanged; a file that changed
    // meanwhile is left as it stands, the rejects and unprocessed lines
    // saved beside it (fileNote), and a rerun of the file at the name passes
    // them over. Throws Exception before
    // anything is written for a missing file name ("You must select an
    // import file first."), a missing file ("Import file does not exist."),
    // a link, a pipe or anything but a regular file of its own, a file still
    // being written, a file in
    // UTF-16 without its byte-order mark, a folder that would not let the
    // file be rewritten, and the posting flags (another
    // workstation importing receipts, or posting to accounting); a failed
    // receipt shows "An error occurred during posting and the database has
    // been rolled back." and the run goes on; any other failure ends the
    // run with the file as it was, and is thrown. A line is rejected, with
    // its explanations written back below it, for a missing field ("Invalid
    // number of fields :"), a NUL character, a control character ("A field
    // holds a control character :", a byte Windows-1252 leaves undefined
    // among them), a reference, vendor or order
    // number longer than its field ("PONumber CUTORDER0012XYZ is longer than
    // its 12 characters :"; a line holding either is looked up nowhere), a
    // number that is not one or does not fit where it is stored, and a line
    // of a receipt an earlier run of the file posted ("Added after its
    // receipt was imported :", on every run while the file holds it) or
    // of a reference its vendor has a receipt of already ("Receipt already
    // exists for this Vendor :"): no run makes a second receipt of one
    // delivery. The file is read in UTF-8, UTF-16 with its byte-order mark
    // or Windows-1252, and written back the same way.
    ReceiptImportResult Run(const ReceiptImportOptions& options);

private:
    ReceiptImportResult RunFile(const ReceiptImportOptions& options, const OpenedImportFile& opened);

    struct Work;
    std::unique_ptr<Work> work_;
    TQZDM& module_;
};
