#pragma once
// Posting, unposting and deleting the invoice window's current invoice.
// Posting checks and asks first (nothing written), then one transaction of
// the central database marks fully confirmed receipts as invoiced, brings
// typed item lines into stock, corrects stock for the receipt lines this
// invoice's lines name (InvoiceCostLayers), creates the add-on vendors'
// invoices, reopens order lines confirmed for less than received and sets
// the posted flag. Unposting takes the same back while the host's payables
// do not hold the invoice; deleting frees the receipt lines of a pending
// invoice and removes it. Each is all-or-nothing.
//
// The add-on vendors' invoices are AltVendorInvoices'; the work-order costs
// (InvoiceWorkOrders) live on the host's database, outside the transaction:
// the transaction records what the lines owe, settled right after it.
//
// The receipt lines an operation works on are those the invoice's own lines
// name (APINTRANS receiptlineno), never the window's display mark.

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

class APInvData;
class TDataSet;

class InvoicePosting final {
public:
    enum class Outcome {
        // Refused by a question or a check the user saw: nothing written.
        Stopped,
        Done,
        // The transaction failed and was rolled back; the message was shown.
        RolledBack,
    };

    explicit InvoicePosting(APInvData& data);
    ~InvoicePosting();
    InvoicePosting(const InvoicePosting&) = delete;
    InvoicePosting& operator=(const InvoicePosting&) = delete;

    // The post dialog's progress bar.
    std::function<void(int percent)> Progress = [](int) {};

    // PostBtnClick up to the post dialog on a pending invoice: the blank
    // checks (throw Exception), the claim, the zero-value question, the
    // summary vendor's details (askSummaryVendor) and the terms. Returns
    // false when the user stopped.
    bool PrepareToPost(const std::function<void()>& askSummaryVendor);
    // TAPInv.PostInvoice. Refusals throw Exception with their message and
    // write nothing.
    Outcome PostInvoice();
    // The Post button on a posted invoice: the question, the host's two
    // invoice files, then the unposting transaction.
    Outcome UnpostInvoice();
    // VoidBtnClick. Refusals throw Exception.
    Outcome VoidInvoice();

    // The messages (a line break is one carriage return); posting's is
    // PostingRolledBackMessage.
    static QString UnpostRolledBackMessage();
    static QString DeleteRolledBackMessage();

private:
    struct Run;
    void CheckBeforePosting();
    void WritePosting(Run& run);
    void WriteUnposting(Run& run);
    void WriteDeletion(Run& run);
    // What one transaction run left to show: the stock refusal that stopped
    // it, and the messages in the order they are shown.
    struct RunResult {
        Outcome outcome = Outcome::Done;
        QString refusal;
        QStringList errors;
    };
    // Runs write in one transaction of the central database, the lines'
    // repaint held off and the hourglass shown. On a failure the views are
    // read again and rolledBackMessage noted (a stock refusal is kept as
    // such; a cancelled question was its own message); FinishRun follows
    // either way.
    RunResult WriteOrRollBack(const std::function<void()>& write, const QString& rolledBackMessage);
    void AfterRollback();
    // After a commit or a rollback: the lines follow the data again, the
    // owed work-order costs are settled (OwedWorkOrderCosts), and a
    // committed run shows the invoice read again. Returns the work-order
    // failure to show, naming the work orders; empty when there was none.
    QStringList FinishRun(Outcome outcome);

    APInvData& data_;
};
