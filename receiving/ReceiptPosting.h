#pragma once
// Receipt posting: an entered receipt becomes its consequences. Checks and
// questions first (nothing written); then one transaction of the central
// database writes the orders' and return authorities' received values and
// status, the claim ids, the invoices of vendors that billed add-ons, the
// invoice of a receipt that is itself the invoice (lines, tax rows, prorated
// tax), the stock of received items, the receipt's posted mark and the
// equipment-maintenance costs its invoice lines with a work order owe. A
// failure anywhere in it rolls everything back. Right after the commit the
// owed costs are settled into the work-order files (OwedWorkOrderCosts);
// then the automatic change orders and the questions on unit-rate orders,
// handed over to the change-order side (ChangeOrderHandOver).
//
// The work runs on the receipt window's data (PORecData): its current
// receipt, documents, lines and add-ons; no display is needed.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include "receiving/ReceiptStock.h"

class PORecData;
class TDataSet;
class TField;
class TtbTable;
namespace db {
class SqlStatement;
}

// An order of the change-order list: its number and the value received
// beyond (positive) or short of (negative) what was ordered.
struct ChangeOrderCandidate {
    QString order;
    double changeValue = 0;
};

// What posting hands to the change orders after its commit.
class ChangeOrderHandOver {
public:
    virtual ~ChangeOrderHandOver() = default;
    // The change-order list: generated at once, or through the
    // "Autogenerate Change Orders" form when showForm; coDate is the date of
    // the change orders (the receipt date).
    virtual void GenerateChangeOrders(
        const std::vector<ChangeOrderCandidate>& orders, const QDate& coDate, bool showForm)
        = 0;
    // A unit-rate order the user confirmed complete: every line completed, status 5.
    virtual void CompleteUnitRateOrder(const QString& order) = 0;
    // The unit-rate change orders over the unit-rate orders received beyond their value.
    virtual void UnitRateChangeOrders(const QStringList& orders) = 0;
};

// Keeps what is handed over, in order (tests).
class RecordingChangeOrderHandOver final : public ChangeOrderHandOver {
public:
    struct Generation {
        std::vector<ChangeOrderCandidate> orders;
        QDate coDate;
        bool showForm = false;
    };
    void GenerateChangeOrders(
        const std::vector<ChangeOrderCandidate>& orders, const QDate& coDate, bool showForm) override;
    void CompleteUnitRateOrder(const QString& order) override;
    void UnitRateChangeOrders(const QStringList& orders) override;

    std::vector<Generation> generations;
    QStringList completedUnitRateOrders;
    std::vector<QStringList> unitRateRuns;
};

// The shares of amount over the weights, at the cent, adding up to amount
// exactly (data/Proration); weights not above 0 get 0.
std::vector<double> AddonShares(const std::vector<double>& weights, double amount);

// The prorated tax of one tax row: prorated amount x rate / 100 split in the
// proportion of the row's actual and liability tax, both at the cent; with
// no split of the row (both 0) the actual and liability tax as they stand.
struct ProrateTaxSplit {
    double actual = 0;
    double liability = 0;
};
ProrateTaxSplit SplitProrateTax(double prorateAmount, double rate, double actualTax, double liabilityTax);

// A receipt line (in edit) confirmed as it was received, as a receipt that is
// its own invoice confirms it: quantity, rate (the received rate, else value
// / quantity when there is a quantity), value, and the confirmed mark.
void ConfirmReceiptLineAsReceived(TDataSet& line);

// The fields of an invoice line (APINTRANS) and the receipt line's (RECTRANS)
// each is copied from, for an invoice written from a receipt.
const std::vector<std::pair<const char*, const char*>>& InvoiceLineCopiedFields();

// The sign rules of posting as an invoice: a positive receipt takes neither
// a negative discount nor a negative tax, a negative one neither a positive
// discount nor a positive tax; a receipt of 0 passes. Throws Exception with
// the rule's message.
void CheckInvoiceSigns(double recValue, double discount, double tax);

// The user's default document type of "Post Receipt" (section "PORecPost",
// value "DocType", default 2): 3 (Invoice) when it is 1, else 1 (the second
// choice). SavePostDocumentType stores the choice (3 or 1) as 1 or 2.
int DefaultPostDocumentType();
void SavePostDocumentType(int type);

class ReceiptPosting final {
public:
    enum class Outcome {
        // A question was declined or a warning ended it: nothing written.
        Stopped,
        Posted,
        // The transaction failed and was rolled back; the message was shown.
        RolledBack,
    };

    ReceiptPosting(PORecData& data, ChangeOrderHandOver& handOver);
    ~ReceiptPosting();
    ReceiptPosting(const ReceiptPosting&) = delete;
    ReceiptPosting& operator=(const ReceiptPosting&) = delete;

    // "Is unit rate order " + number + " complete?": true when the user says
    // Yes. Default: a Yes/No question of the dialog service defaulting to No.
    std::function<bool(const QString& question)> AskUnitRateComplete;
    // The post dialog's progress bar (5, 10, 25, 35, 65, 100).
    std::function<void(int percent)> Progress = [](int) {};

    // TPORec.PostReceipt on the window's current receipt, whose type (1 or 3)
    // the post dialog has set. Refusals before the transaction throw
    // Exception with their message and write nothing. The receipt's claim is
    // released once posting got past its checks, whatever the outcome.
    Outcome PostReceipt();

    // Runs right after the commit, before the owed work-order costs are
    // settled (a test kills the program here).
    std::function<void()> Committed = [] {};

private:
    struct Tables;

    // Steps 2 to 8 and the item check. Returns false when the user stopped.
    bool CheckBeforePosting();
    // Every order line shows (as the window fills it from this receipt's own
    // lines, never from the order line's stored working fields, which the
    // last receipt of the order shown anywhere filled) what this receipt's
    // lines hold for it, and every such line belongs to an order line: else
    // posting is refused (Exception) before anything is written. Notes what
    // each order received.
    void CheckOrderLinesAgree();
    static void CheckLineAgrees(const QString& order, qint64 line, double shown, double held);
    void WriteTransaction();
    void PostDocuments();
    void PostOrder(TDataSet& document);
    void PostReturnAuthority(TDataSet& document);
    void CreateAltVendorInvoice(const TDataSet& addon);
    void WriteInvoice();
    void WriteInvoiceLine(TDataSet& line);
    void WriteInvoiceTax(TDataSet& line, TtbTable& invoiceLine);
    void PostStock(TDataSet& line);
    void AfterCommit();

    PORecData& data_;
    ChangeOrderHandOver& handOver_;
    std::unique_ptr<Tables> tables_;
    // The invoice line's fields and the receipt line's they are copied from.
    std::vector<std::pair<TField*, TField*>> invoiceLineCopies_;
    ReceiptStockContext receipt_;
    // The document type (potype) of each order or return on the receipt, by number.
    QHash<QString, int> documentTypes_;
    // What this receipt's lines of each order hold, by order number in upper case.
    QHash<QString, double> receivedOnReceipt_;
    bool returnOnlyWithoutValue_ = false;
    bool summaryVendorInvoice_ = false;
    double lineTotal_ = 0;
    // While WriteInvoice runs: whether a receipt line has tax rows (RECTAX by RecLineNo).
    db::SqlStatement* taxRowsOfLine_ = nullptr;
    double ownProrated_ = 0;
    std::vector<ChangeOrderCandidate> changeOrders_;
    QStringList unitRateOrders_;
};
