#pragma once
// Commit, uncommit and delete of the order shown in the order entry window,
// without any window: the window lends its header and line data sets, its
// flags and a few hooks (pages, focus, approvals, the order lock), and binds
// its buttons to CommitOrder and DeleteOrder.
//
// Commit moves the order from pending to committed: checks in a fixed order
// (approval state, voided, orders being sent to the host, change orders, a
// zero value, receipts, the order lock, limits, a blank date, lines marked
// "ERROR"), then in one transaction on the documents database the quantities
// on order of its stock lines, the line numbers 1, 2, 3 ... and the header.
// Uncommit reverses it while the host does not hold the commitment. Delete
// removes a pending order with its lines and every row that hangs off them.
// A failure inside a transaction rolls every file back, re-reads the data
// sets so the window shows what is stored, and shows the posting message.

#include <functional>

#include <QString>

#include "orders/POEntryFlags.h"
#include "platform/db/Database.h"
#include "platform/db/DataSet.h"

class TGFDM;

// What the window does for the actions; every hook may be left empty.
struct POOrderHooks {
    std::function<void()> ShowGeneralPage;
    std::function<void()> FocusOrderDate;
    std::function<void()> FocusOrderNumber;
    // Makes a line column visible (a field name of the line).
    std::function<void(const QString& field)> ShowLineColumn;
    // The Approvals button.
    std::function<void()> RequestApproval;
    // Claims the order for this session or refuses (throws); empty: the
    // document claim of type 1 with the order-entry refusal.
    std::function<void()> LockOrder;
    // The subcontract steps of a type "4" order before it is committed: the
    // vendor's newer insurance offered, then the insurance checked (throws
    // EAbort to end the commit). Empty (either): both run on the stored
    // subcontract details (orders/SubcontractDetails).
    std::function<void()> RefreshVendorInsurance;
    std::function<void()> CheckSubcontractInsurance;
    // Whether the host's job cost ledger holds the commitment key
    // (RightJustifyCode12 of the order number); empty: read the host
    // commitments when job cost is present.
    std::function<bool(const QString& commitmentKey)> HostHoldsCommitment;
    // After a delete: a new blank order; empty: the header data set inserts.
    std::function<void()> InsertBlankOrder;
    // After a commit: the window's tables re-read; empty: header and lines refreshed.
    std::function<void()> RefreshFormTables;
};

class POOrderActions final {
public:
    enum class Outcome { Committed, Uncommitted, Deleted, Declined, RolledBack };

    // header: POHEADER positioned on the order; lines: its PODETAIL lines in
    // line-id order; both on database (the documents database, KQDATA).
    // locks: the users-and-locks module (posting flags, order claims, limits).
    POOrderActions(TtbDatabase& database, TDataSet& header, TDataSet& lines, POEntryFlags& flags,
        TGFDM& locks, POOrderHooks hooks = {});

    // The Commit/Uncommit button: commits a pending order, uncommits a
    // committed one. Returns Declined when a question was answered No or
    // Cancel (nothing written) and RolledBack when a write failed (every file
    // as before, the posting message shown). Throws Exception with the rule's
    // message when a rule refuses; nothing has been written then. The order's
    // claim of this session is released on every way out once taken.
    Outcome CommitOrder();

    // The Delete button: removes a pending order, its lines, their notes,
    // attachments and scratch-pad rows, and the order's subcontract details,
    // miscellaneous record and attachments, in one transaction; then a new
    // blank order. A committed order only shows "This order has been
    // committed and cannot be deleted". Returns Declined when the user said
    // No. Throws Exception when an approval state refuses or a write fails
    // (after the rollback and the re-read).
    Outcome DeleteOrder();

    // "Unco&mmit" for status 2, else "&Commit".
    static QString CommitCaption(int postatus);

private:
    void StorePendingEdits();
    void CheckCommonRules();
    Outcome Uncommit();
    Outcome Commit();
    void CheckLimits();
    // Whether the current line holds the error marker in a code field; the
    // grid brings each marked column into view.
    bool ShowLineMarkedError();
    // False, having written nothing, when a line is marked in error.
    bool WriteCommit();
    void WriteUncommit();
    void EnsureSubcontractDetails();
    void CheckInsuranceOfStoredDetails();
    void Reread();
    bool HostHoldsCommitment(const QString& key);
    void LockOrder();
    void UnlockOrder();
    QString OrderNumber() const;
    double HeaderNumber(const char* field) const;

    TtbDatabase& database_;
    TDataSet& header_;
    TDataSet& lines_;
    POEntryFlags& flags_;
    TGFDM& locks_;
    POOrderHooks hooks_;
};
