#pragma once
// The documents of the receipt being entered: adding the vendor's orders and
// return authorities to it (typed, or chosen in "PO List" or the order
// lookup), removing them with their lines restored, refilling the working
// fields of the current document's lines (LoadReceiptLines), and receiving
// whole lines at once (receive-all, receive or unreceive one line).
//
// Each change is one transaction of the documents database; questions come
// before it. A failure rolls back, shows "An error occurred during
// receipting. Your database has been rolled back." and reports false.

#include <functional>

#include <QString>

#include "receiving/ReceiptWorkingFields.h"

class PORecData;
class ReceiptLineRules;
class TtbTable;

class ReceiptDocuments final {
public:
    ReceiptDocuments(PORecData& data, ReceiptLineRules& rules);
    ReceiptDocuments(const ReceiptDocuments&) = delete;
    ReceiptDocuments& operator=(const ReceiptDocuments&) = delete;

    // Leaving the "Purchase Order" box with number typed: the order is
    // added when it exists, is committed and belongs to the receipt's vendor.
    // Returns false when the box is to be cleared (another vendor, a status
    // that cannot be received, a failed store).
    bool AddTypedOrder(const QString& number);
    // An order chosen in "PO List" or the order lookup: one on another
    // pending receipt needs the user's word. Returns whether the receipt now
    // holds it.
    bool AddOrder(const QString& number);
    // A return authority chosen in "PO List".
    bool AddReturn(const QString& number);
    // "Add Orders or Returns to Receipt", "Delete order from receipt" and
    // receive-all refuse on a posted or voided receipt (Exception); the
    // receipt is claimed first.
    void CheckReceiptOpen(const QString& postedText, const QString& voidedText);
    // "Delete order from receipt": the current document after the user's
    // confirmation; its lines go back to the order or return authority.
    void RemoveDocument();
    // Takes the current document off the receipt inside the caller's
    // transaction: its order or return authority goes back to Committed (2),
    // or to 4 when another receipt lists it too, its lines give back what
    // this receipt put on them and are deleted, and the document row is
    // deleted. With onlyOpenOwner an order or return authority that is no
    // longer open for receiving keeps its status.
    void ReleaseCurrentDocument(bool onlyOpenOwner);
    // Refills the working fields of the current document's lines from this
    // receipt's lines; the to-date fields are not touched.
    void LoadReceiptLines();
    // The same for every document on the receipt, shown or not: an order
    // also on another receipt may still show that receipt's figures when
    // this receipt is posted.
    void LoadEveryDocumentsLines();
    // "&Rec All": every open line of the current order receives the rest.
    void ReceiveAll();
    // Double-click, "(Un)Receive": the current order line receives the rest,
    // or gives back what this receipt received on it.
    void ReceiveOrUnreceiveLine();

private:
    // The order found in POH: the insurance check of a subcontract, then stored.
    bool AddFoundOrder();
    bool StoreDocument(const QString& number, int potype, bool isReturn);
    // The receipt lines of document number go; each one that received
    // something first gives it back to its line of lines (found by lineKey
    // from the receipt line's polineno) through restore, with that line in edit.
    void RestoreDocumentLines(const QString& number, TtbTable& lines, const char* lineKey,
        const std::function<void(const TtbTable& receiptLine)>& restore);
    void RestoreOrderLines(const QString& number);
    void RestoreReturnLines(const QString& number);
    // The header takes the order's vendor and address.
    void TakeOrderVendor();
    void ReceiveRest(bool completeLine);
    // The lines of one document take what the receipt's lines held for them.
    static void RefillOrderLines(TtbTable& lines, const DocumentReceiptLines& held);
    static void RefillReturnLines(TtbTable& lines, const DocumentReceiptLines& held);

    PORecData& data_;
    ReceiptLineRules& rules_;
};
