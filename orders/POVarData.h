#pragma once
// The change-order entry's data and rules, apart from its window: the data
// sets of "Change Order  Entry" (the committed orders, the order chosen with
// its lines, its change orders and the rows of the current one, the scratch
// pad), the change-order records (numbering, the header a New makes, the row
// a stored line keeps in step, the working fields a shown change order writes
// into the lines, the totals), the header rules, Delete, the document lock,
// and the line rules: guards, field rules, pricing of the change, reversal
// lines and the scratch pad. Runs without a display; what the rules ask of
// the window goes through POVarView, whose default does nothing.
//
// Files: POVarData.cpp (tables, orders, change orders, delete, lock),
// POVarRecords.cpp (numbering, rows, loading, totals), POVarLines.cpp (line
// events, guards, reversal, scratch pad), POVarLineFields.cpp (field rules).
//
// Every refusal is an exception whose message the user sees (Exception), or a
// silent EAbort after a question; the record keeps its previous value.

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "orders/OrderApprovals.h"
#include "orders/POEntryFlags.h"
#include "orders/POLineRules.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class TtbDatabase;

// What the rules ask of the window.
class POVarView {
public:
    virtual ~POVarView() = default;
    virtual void ShowGeneralPage() { }
    virtual void FocusOrderBox() { }
    // Whether the order drop-down has the focus: edits made while it has
    // claim no lock.
    virtual bool OrderBoxHasFocus() const { return false; }
    virtual void ShowOrderNumber(const QString& text) { (void)text; }
    virtual void ShowChangeOrderNumber(const QString& text) { (void)text; }
    virtual void FocusDescription() { }
    // Subcontract pages and "Reporting Status" for type "4", the blanket
    // panel for "2".
    virtual void ShowTypePanels(const QString& potype) { (void)potype; }
    // Footers of "CO Value" and "Rev Value", of "CO Tax Value" and "RevTax Value".
    virtual void ShowValueFooters(double changeValue, double revisedValue)
    {
        (void)changeValue, (void)revisedValue;
    }
    virtual void ShowTaxFooters(double changeTax, double revisedTax) { (void)changeTax, (void)revisedTax; }
    // The totals bar: change-order amount and tax total.
    virtual void ShowTotals(double amount, double tax) { (void)amount, (void)tax; }
    virtual void FocusLineColumn(const QString& field) { (void)field; }
    virtual void ShowLineColumn(const QString& field) { (void)field; }
    // The fields carried down into a new line (columns marked "*").
    virtual QStringList CarriedFields() const { return {}; }
};

// The marks the line rules share with the window (all false at start).
struct POVarMarks {
    // Lines are being loaded or committed: no validators, no value
    // recalculation, no change rows.
    bool ChangeSyncOff = false;
    bool LoadingChangeOrder = false;
    bool ReversingLine = false;
    bool NewLinePending = false;
    bool SettingItem = false;
    bool Committing = false;
    bool LinePostedSinceScroll = false;
    // The store's own account and tax-group defaults are being written: an
    // original line takes them like any other.
    bool WritingDefaults = false;
};

class POVarData final {
public:
    // Assumes the central data module (QZDM) and the users-and-locks module
    // (GFDM) exist; the host ledger modules are used when present. Prepares
    // the data sets and their handlers on database; opens nothing.
    POVarData(TtbDatabase& database, POVarView& view);
    ~POVarData();
    POVarData(const POVarData&) = delete;
    POVarData& operator=(const POVarData&) = delete;

    TtbTable ListPO, poheader, podetail, POVar, POVD, POV1, pohmisc, poheadsd, podetscr;
    TDataSource dsListPO { &ListPO };
    TDataSource dspoheader { &poheader };
    TDataSource dspodetail { &podetail };
    TDataSource dsPOVar { &POVar };
    TDataSource dsPOVD { &POVD };
    TDataSource dsPOV1 { &POV1 };
    TDataSource dspohmisc { &pohmisc };
    TDataSource dspoheadsd { &poheadsd };
    TDataSource dspodetscr { &podetscr };

    // --- hooks -----------------------------------------------------------------
    // The host's dialogs offered for a job or an extra a line names that the
    // host lacks; whether it was added. Default: none.
    std::function<bool(const QString& job)> AddJob;
    std::function<bool(const QString& job, const QString& extra)> AddExtra;
    // The host's budget check of a job line before it is stored. Default:
    // CheckJobBudget of the host rules with the change's value and tax.
    std::function<void(const TDataSet& line)> CheckJobBudget;
    // The job price list of the vendor; default FindJobPriceList of pricing.
    std::function<QString(const QString& vendor, const QString& job)> FindJobPriceList;
    // The approver's dialog of "Approvals" with the Commitment ID preset;
    // nothing when it is cancelled. Default: none (no decision is taken).
    std::function<std::optional<orders::ApprovalDecision>(const QString& commitID)> ApprovalDialog;

    // --- state -------------------------------------------------------------------
    QStringList LockedChangeOrders;
    bool WindowActive = false;
    bool CreatingChangeOrder = false;
    bool PrintingChangeOrder = false;
    // Order number + "#" + change-order number of the approval notices still to mail.
    QStringList ApprovalMailQueue;
    // POCTRL comodlines ("Force New Lines on CO's") and subapprvstatus = 1.
    bool ForceNewLines = false;
    bool SubcontractStatusFree = false;
    POVarMarks Marks;
    // ClearingCodes, ReformatPending and ItemCostCodeAccepted of the code checks.
    POEntryFlags CodeFlags;

    // --- opening and closing ---------------------------------------------------------
    // Reads the settings (POCTRL), opens the data sets and inserts the blank
    // order header the window starts with.
    void Open();
    // FormClose: a blank line is cancelled, any other posted; a change-order
    // header and an order header being edited are posted; this session's
    // claims are released. Throws what the posts throw.
    void CloseDown();

    // --- the order ---------------------------------------------------------------------
    QString OrderNumber() const;
    bool OrderChosen() const;
    // Picking an order of the drop-down: located (a missing one is ignored)
    // and its current change order's working fields loaded.
    void ChooseOrder(const QString& number);
    // Leaving the order drop-down with text: the refusals (blank, missing,
    // uncommitted, blanket, voided) and, for an order without change orders,
    // the offer of a New one.
    void OrderBoxExit(const QString& typed);

    // --- change orders -----------------------------------------------------------------
    QString ChangeOrderNumber() const;
    bool HasChangeOrder() const;
    int ChangeOrderStatus() const;
    bool ChangeOrderCommitted() const;
    // New (both buttons, F11): the question about uncommitted change orders,
    // then a numbered header. Returns whether a change order was made.
    bool NewChangeOrder(const QString& orderBoxText);
    // A change order of the drop-down or the lookup becomes current.
    bool ChooseChangeOrder(const QString& povarno);
    // First, previous, next, last: through the orders while the order box
    // has the focus, else through the order's change orders.
    void GoFirst();
    void GoPrior();
    void GoNext();
    void GoLast();
    // Delete (VoidBtnClick): refusals, the question, then the lines the
    // change order added (with their scratch pads), its rows and its header
    // in one transaction. Returns whether it was deleted.
    bool DeleteChangeOrder();

    // --- approval and commit (POVarCommit.cpp) ------------------------------------------
    // "Approvals": a pending change order in state 0 or 2 is requested (the
    // question, state 1, the entry queued for a mail); one in state 1 is
    // decided by an approver within his limit (advanced approval only), the
    // header left in edit for the next post. A request that cannot be
    // stored throws and queues nothing.
    void SendApprvlClick();
    enum class CommitOutcome { Committed, Declined, RolledBack };
    // "&Commit": the checks in their order (each refusal an Exception with
    // its message and nothing written; Declined after a question, the
    // posting message or a cancelled insurance warning), then the change
    // order, its lines, the quantities on order and the order header in one
    // transaction. A failure rolls everything back, shows the posting
    // message and re-reads the data sets (RolledBack).
    CommitOutcome POCommitClick();
    // The queue entry of the current change order: order + "#" + change order.
    QString ApprovalMailEntry() const;

    // --- the lock -------------------------------------------------------------------------
    // Claims the current pair (document type 2) once the window is active.
    void LockChangeOrder();
    // Releases this session's claim of the current pair.
    void ReleaseChangeOrderLock();
    // Releases every claim this window made (errors ignored).
    void ReleaseAllLocks();

    // --- records and totals (POVarRecords.cpp) -------------------------------------------
    // The next number of the order's change orders (from lastvarno, skipping
    // numbers on file), recorded in lastvarno; with the header the append
    // makes, in the caller's transaction.
    int NewChangeOrderNumber();
    void InitChangeOrder(TDataSet& header);
    // Creates or updates the current change order's row of the current line
    // from its working fields, then the totals.
    void StoreChangeOrderLine();
    // Writes the current change order's rows into the working fields of the
    // order's lines (a line without a row gets none), one transaction.
    void LoadChangeOrderLines();
    void UpdateChangeOrderTotals();
    // The footers of the values from the change-order header.
    void ShowHeaderFooters();

    // --- lines (POVarLines.cpp, POVarLineFields.cpp) --------------------------------------
    // Entering the grid: an order header being edited is posted; a pending
    // change order gets a new line at once.
    void LineGridEnter();
    bool CheckOriginalLine();
    double ChangeLinePrice();
    void RecalcChangeValue();
    // The focus entered a line column: the defaults of the category, cost
    // code and equipment cost code of a line the change order may recode.
    void LineColumnEnter(const QString& field);
    bool CanCreateReversalLine() const;
    // "Create Reversal Line": a new line that takes the whole current line back.
    void CreateReversalLine();
    // "Delete Line".
    void DeleteLineClick();
    // The scratch pad: opening it (false with the information shown); the
    // current line is stored first when it is being inserted.
    bool OpenScratchPad();
    double ScratchPadTotal();
    // Closing it: a non-zero total becomes the change value of a line
    // without CO quantity or rate.
    void CloseScratchPad();
    // A click on the scratch grid's "action" title.
    void ToggleScratchAction();
    // Values of the last stored new line (carry-down source).
    const QVariantMap& LastLineValues() const { return lastLineValues_; }
    // Clears the carry-down state.
    void ClearCarryDown();

private:
    void SetUpTables(TtbDatabase& database);
    void SetUpHandlers();
    void SetUpLineHandlers();
    void SetUpScratchHandlers();
    void ReadSettings();
    void CalcLineFields(TDataSet& lines);
    bool LocateOrder(const QString& number);
    void CancelBlankHeader();
    void SavePendingLine();
    void RefuseNotChangeable(bool checkComodlines);
    // A transaction around one line's store or delete and its row and totals.
    void BeginLineTransaction();
    void EndLineTransaction();
    void RollBackLineTransaction();
    void LinesBeforeInsert();
    void LinesBeforeEdit();
    void LinesBeforePost();
    void LinesAfterPost();
    void LinesBeforeDelete();
    void LinesNewRecord();
    void CarryDown();
    void ScratchGuard(bool inserting);
    void ChangeOrderHeaderBeforeEdit();
    void OrderHeaderBeforeEdit();
    void poheaderjobValidate(TField& field);
    void poheaderjobChange(TField& field);
    QString CurrentLockId() const;
    void AttachFieldRules();
    void RefuseOnOriginalLine(const QString& name);
    void ItemChosen();
    void QueueApprovalMail();
    void CheckChangeOrderInsurance();
    void CheckCommitLimit();
    void WriteChangeOrderCommit();

    TtbDatabase& database_;
    POVarView& view_;
    std::unique_ptr<POLineRules> codeChecks_;
    QVariantMap lastLineValues_;
    bool ownLineTransaction_ = false;
    bool leavingOrderBox_ = false;
    bool assigningChangeOrderId_ = false;
};
