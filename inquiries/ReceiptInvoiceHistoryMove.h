#pragma once
// The move of posted supplier invoices and receipts into their ten history
// files, without a display (the dialog TMoveRecToHistory asks, shows the
// progress and opens the journals). Invoices move first, then receipts, each
// document in a transaction of its own (inquiries/HistoryMove.h holds the
// rules every move shares):
// - an invoice with its receipt links (APINDETAIL), attachments (APINATCH),
//   add-on charges (APINADDCHG) and lines (APINTRANS), the lines' tax
//   shares (INVTAX) deleted, not kept;
// - a receipt with its attachments (RECATCH), add-on charges (RECADDCHG),
//   lines (RECTRANS), order links (RECDETAIL), the lines' tax shares
//   (RECTAX) deleted, not kept.
// Attachments and add-on charges go with their document whether or not it
// has lines: left behind they would point at a document no longer live.
//
// An invoice qualifies when it is dated on or before the cut-off date,
// posted, sent to the host in an earlier run (postingsequence at least 1 and
// below CONTROL.kqappostseq, read at the start of the run), and none of the
// receipts it covers that still stand is a delivery docket waiting for its
// invoice (type 1). A receipt qualifies when it is dated on or before the
// cut-off, posted, and of type 2 or 3, whether or not its invoices moved.

#include <functional>
#include <utility>
#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>

#include "inquiries/HistoryMove.h"
#include "platform/db/Table.h"

class TtbDatabase;

class ReceiptInvoiceHistoryMove final {
public:
    // An invoice: (supplier, invoice number).
    using Invoice = std::pair<QString, QString>;

    // Opens the twelve live and the ten history files on database.
    explicit ReceiptInvoiceHistoryMove(TtbDatabase& database);
    ~ReceiptInvoiceHistoryMove();
    ReceiptInvoiceHistoryMove(const ReceiptInvoiceHistoryMove&) = delete;
    ReceiptInvoiceHistoryMove& operator=(const ReceiptInvoiceHistoryMove&) = delete;

    // Progress of a run: the number of live invoices and receipts when it
    // starts, then one step per document walked.
    std::function<void(int documents)> RunStarted;
    std::function<void()> DocumentWalked;

    // The trial run: lists the invoices and receipts that would move;
    // writes nothing.
    void PreProcess(const QDate& cutoff);
    // The move: each qualifying invoice, then each qualifying receipt, in a
    // transaction of its own. A document that fails is rolled back whole,
    // noted with the reason, and the run goes on.
    void TransferToHistory(const QDate& cutoff);

    // The documents of the last run (moved, or found by the trial run), in
    // walking order.
    const std::vector<Invoice>& Invoices() const { return invoices_; }
    const QStringList& Receipts() const { return receipts_; }
    const std::vector<LeftLive>& LeftLiveDocuments() const { return leftLive_; }
    bool MoveHasRun() const { return moveHasRun_; }
    bool TrialHasRun() const { return trialHasRun_; }
    // Whether the last run was a move that moved at least one document.
    bool MovedAnything() const
    {
        return moveHasRun_ && !trialHasRun_ && (!invoices_.empty() || !receipts_.empty());
    }

    // The message closing the last move: the counts, then each document
    // left live with its reason.
    QString TransferMessage() const;
    // The message closing the last trial run.
    QString PreProcessMessage() const;

    // The journal of the last run, written on `today`: PREINVHST.TXT from
    // the live files after a trial run, else the dated transfer log from the
    // history files, closed by the documents left live.
    QString JournalFileName(const QDate& today) const;
    QStringList JournalLines(const QDate& today, const QString& dataFolder, const QString& company) const;

private:
    struct Moves;
    int ReadPostSequence();
    bool InvoiceQualifies(int postSequence, const QDate& cutoff);
    bool ReceiptQualifies(const QDate& cutoff) const;
    std::vector<Invoice> QualifyingInvoices(const QDate& cutoff);
    QStringList QualifyingReceipts(const QDate& cutoff);
    void MoveInvoice(const Invoice& invoice, Moves& moves);
    void MoveReceipt(const QString& receipt, Moves& moves);
    void ClearRun();
    QString InvoiceLine(const TDataSet& header, bool preProcess) const;
    QString ReceiptLine(const TDataSet& header) const;

    TtbDatabase& database_;
    TtbTable invoiceHeaders_;
    TtbTable invoiceReceipts_;
    TtbTable invoiceLines_;
    TtbTable invoiceAttachments_;
    TtbTable invoiceCharges_;
    TtbTable invoiceTax_;
    TtbTable receiptHeaders_;
    TtbTable receiptLines_;
    TtbTable receiptOrders_;
    TtbTable receiptAttachments_;
    TtbTable receiptCharges_;
    TtbTable receiptTax_;
    TtbTable histInvoiceHeaders_;
    TtbTable histInvoiceReceipts_;
    TtbTable histInvoiceLines_;
    TtbTable histInvoiceAttachments_;
    TtbTable histInvoiceCharges_;
    TtbTable histReceiptHeaders_;
    TtbTable histReceiptLines_;
    TtbTable histReceiptOrders_;
    TtbTable histReceiptAttachments_;
    TtbTable histReceiptCharges_;

    std::vector<Invoice> invoices_;
    QStringList receipts_;
    std::vector<LeftLive> leftLive_;
    bool moveHasRun_ = false;
    bool trialHasRun_ = false;
};
