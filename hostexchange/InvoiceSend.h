#pragma once
// Sending posted invoices to the host's accounts payable (the rules of "Send
// Invoices To Accounts Payable"): in one transaction of the central database
// the payables sequence is raised, the invoices of the previous send that
// neither host invoice file holds are marked unsent, and the posted, unsent
// invoices are turned into the lines of APInv.txt and marked sent under the
// new sequence. When the host's job cost is in use, an invoice whose orders
// the host has not committed is held back; an invoice whose lines add up to
// 0 stays unsent.
//
// The file is written only after the commit, and the marks are the record
// of what the host is owed: when the program dies between the commit and
// the file, or the host never takes the file, the next send's re-check finds
// those invoices in neither host file and sends them once more.
//
// The invoice's postingsequence holds two bytes: a send whose sequence would
// pass 32767 is refused before anything changes.

#include <functional>

#include <QString>
#include <QStringList>

#include "hostexchange/InvoiceFileRecords.h"

class TKQAPDM;
class TKQJCDM;
class TKQTXDM;
class TtbDatabase;

struct InvoiceSendResult {
    int sequence = 0;
    QStringList lines; // the records, in file order
    QStringList heldBack; // "Vendor ACME Invoice 77", one per invoice held back
    int sent = 0; // invoices written
};

// The host modules a send reads; jobCost only when the host's job cost is in
// use (orders are then checked), tax only when its tax module is.
struct InvoiceSendHost {
    TKQAPDM& payables;
    TKQJCDM* jobCost = nullptr;
    TKQTXDM* tax = nullptr;
};

class InvoiceSend final {
public:
    inline static constexpr int LastSequence = 32767;
    inline static const QString CannotRecheckMessage
        = QStringLiteral("Accounting Files cannot be accessed.  Prior Postings will not be validated.");

    // data: the central database. warn shows a message the send goes on
    // after; progress is told the number of invoices and each one visited.
    InvoiceSend(TtbDatabase& data, InvoiceSendHost host, std::function<void(const QString&)> warn = {},
        std::function<void(int done, int count)> progress = {});

    // Runs the send in one transaction and commits it. Throws after rolling
    // back: every mark and the sequence are then as they were. sendItems:
    // "Send Item Code to AP as Billing Standard Item" with billing installed.
    InvoiceSendResult Run(bool sendItems, const QString& dateFormat);

private:
    TtbDatabase& data_;
    InvoiceSendHost host_;
    std::function<void(const QString&)> warn_;
    std::function<void(int, int)> progress_;
};
