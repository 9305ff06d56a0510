#pragma once
// Taking a posted receipt back (unposting) and deleting a pending one
// (voiding, the window's "&Delete"), each one transaction of the central
// database on the receipt window's current receipt.
//
// Unposting refuses, before anything is written, a receipt whose own invoice
// or an add-on vendor's invoice still exists, and a receipt whose order or
// return authority is no longer current; otherwise it takes the stock of its
// item lines back out (ReceiptStock::ReverseItemReceiptLine), the received
// value off its orders and the credit off its return authorities (complete
// ones back to "Receipt in Progress"), and clears the posted mark. Voiding
// hands each document's share back to its order lines or return lines
// (ReceiptDocuments), then deletes the add-ons, the remaining lines with
// their tax rows, the attachments and the receipt.
//
// Orders and return authorities are told apart by the document's type
// (RECDETAIL potype 5 is a return authority), never by the number's form.

#include <QString>

class PORecData;

class ReceiptUnposting final {
public:
    explicit ReceiptUnposting(PORecData& data);
    ReceiptUnposting(const ReceiptUnposting&) = delete;
    ReceiptUnposting& operator=(const ReceiptUnposting&) = delete;

    // UnpostReceipt on the window's current (posted) receipt. A refusal
    // throws Exception with its message and changes nothing. Any other
    // failure rolls back, shows "An error occurred while unposting this
    // receipt and the database has been rolled back." and returns false.
    bool UnpostReceipt();

    // The work of VoidRecClick: claims the receipt (a refusal throws), refuses
    // a posted one with "Receipt is already posted", asks "Are you sure you
    // want to delete this receipt?" and deletes it. Returns whether it was
    // deleted; a failure rolls back, shows "A database error has occurred.
    // Please restart the application and try the operation again." and
    // returns false.
    bool VoidReceipt();

    // The refusal messages of unposting (a line break is one carriage return).
    static QString RelatedInvoiceMessage(const QString& invoice);
    static QString RelatedAddonInvoiceMessage(const QString& invoice, const QString& vendor);
    static QString MissingOrderMessage(const QString& order);
    static QString MissingReturnMessage(const QString& returnAuthority);

private:
    // Steps 1 and 2: the receipt's invoice and its add-on vendors' invoices.
    void CheckInvoicesGone(const QString& receipt);
    // Step 3 (inside the transaction): the refusal message, or empty.
    QString MissingDocument(const QString& receipt);
    void ReverseReceipt(const QString& receipt);
    void DeleteReceipt(const QString& receipt);

    PORecData& data_;
};
