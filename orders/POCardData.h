#pragma once
// The purchase-order card's data and rules, apart from its window: one
// existing order shown in one of three modes that the opener sets in the
// process-wide flags before the card is created (order inquiry: read-only
// but for notes; Process Pending Orders: header, lines and scratch pad of a
// pending order; receiving: lines of the order being received, each stored
// line of a blanket order mirrored into the current receipt).
//
// The line field rules are order entry's (POLineRules) with the card's own
// line events, quantity, rate, job, stocking-unit and location rules (the
// card re-prices a line only when its item's unit or location changes),
// blanket checks and set explosion.
// A stored line, its receipt mirror (RECTRANS and the quantities on order)
// and the header totals are written in one transaction, as are a deleted
// line with its mirror and all the lines of an exploded item set; a failure
// rolls every file back and re-reads the tables.

#include <functional>
#include <memory>

#include <QString>

#include "orders/POEntryFlags.h"
#include "orders/POLineRules.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class POScratchPad;
class TtbDatabase;

// The opener's flags. POCardEditable is tested first; neither set means
// inquiry. POCardReceiptNo keeps its value after the card closes.
extern bool POCardEditable;
extern bool POCardForReceipt;
extern QString POCardReceiptNo;
// What the card hands back to Process Pending Orders on Finish.
extern QString CardReturnedOrderNo;
extern double CardReturnedOrderValue;

enum class POCardMode { Inquiry, PendingOrders, Receipt };
// The mode the flags ask for.
POCardMode CurrentPOCardMode();

// postingseq of a line not yet sent to job cost; every new card line has it.
inline constexpr int kNotSentPostingSeq = 9999999;

class POCardData final {
public:
    // Prepares the tables on database (the documents database) for mode.
    // Assumes the central data module (QZDM) and the users-and-locks module
    // (GFDM) exist; host ledger modules are used when present.
    POCardData(TtbDatabase& database, POCardMode mode);
    ~POCardData();
    POCardData(const POCardData&) = delete;
    POCardData& operator=(const POCardData&) = delete;

    POCardMode Mode() const { return mode_; }

    TtbTable POHeader, PODetail, POHeadSD, RecDetail, RecTrans;
    TDataSource dsPOHeader { &POHeader };
    TDataSource dsPODetail { &PODetail };
    TDataSource dsPOHeadSD { &POHeadSD };
    TDataSource dsRecDetail { &RecDetail };
    TDataSource dsRecTrans { &RecTrans };

    // What the rules ask of the window (column focus and visibility, plain
    // descriptions); set before Open.
    POLineHooks LineHooks;
    // Receipt mode: the receipt line numbers (APCTL nextreclineno through
    // the receiving subsystem's NextRecLineNo); required there.
    std::function<qint64()> NextReceiptLineNo;
    // Receipt mode: the user's blanket over-receipt tolerance (USERS
    // po2oramt as the receiving window loaded it).
    double BlanketTolerance = 0;

    POEntryFlags LineFlags;
    std::unique_ptr<POLineRules> LineRules;
    std::unique_ptr<POScratchPad> ScratchPad;

    // Opens the tables on the order (receipt mode: and on the RECDETAIL row
    // of POCardReceiptNo and the order with its RECTRANS lines); inquiry
    // mode opens header and lines read-only. Throws Exception when the order
    // does not exist.
    void Open(const QString& orderNumber);
    // Finish: in pending-orders mode stores a line being edited and hands
    // back the order number and its poorigamount.
    void Finish();
    // Closing: a header being edited is stored, a line not browsing stored,
    // this session's claim of the order deleted.
    void CloseDown();

    // Claims the order for the session or refuses with the order-entry message.
    void LockOrder();
    void UnlockOrder();

    // Line events (installed on PODetail by Open).
    void PODetailNewRecord(TDataSet& line);
    void PODetailBeforeEdit(TDataSet& line);
    void PODetailBeforeInsert(TDataSet& line);
    void PODetailBeforePost(TDataSet& line);
    void PODetailAfterPost(TDataSet& line);
    void PODetailBeforeCancel(TDataSet& line);
    void PODetailBeforeDelete(TDataSet& line);
    void PODetailAfterDelete(TDataSet& line);
    // Blanket checks whenever origextendedvalue is set in receipt mode.
    void PODetailorigextendedvalueValidate(TField& field);

    // Receipt mode, blanket order, every stored line: the line into the
    // receipt as fully received (RECTRANS row added, updated or, when the
    // line's revised quantity and value are both 0, deleted), with the
    // stocking units of a stock line moved on and off order. Runs inside the
    // caller's transaction.
    void MirrorLineToReceipt();

    // Offers the current line's item set (asks first) and appends a line per
    // component in one transaction; a failure rolls all back and shows why.
    void ExplodeSet();

    // The scratch pad collapsed: the card's rule for handing its total to
    // the line (see ScratchTotalTakesLine).
    void ScratchPadClosed();
    // Whether the pad's total becomes the line's value on collapsing.
    bool ScratchTotalTakesLine() const;

    // Notes: in inquiry mode the header and lines become writable for the
    // note work and read-only again afterwards, back on the same line.
    void BeginNoteWork();
    void EndNoteWork();
    // Stores the line's notesflag (the edit guards' committed test is skipped).
    void StoreLineNotesFlag(bool hasNotes);
    // Runs editNotes (which may put the line into edit for its notesflag)
    // with the committed test skipped, then stores a line left in edit.
    void StoreLineNotes(const std::function<void()>& editNotes);

    // A changed POHEADSD row of a subcontract order is stored (tab change).
    void StoreSubcontractDetails();

private:
    void SetUpTables(TtbDatabase& database);
    void AttachCardRules();
    // The header job: key form, the job's delivery address and authorisation.
    void HeaderJobChange(TField& field);
    void RefuseReceiptLine(const TDataSet& line) const;
    void RefuseByApproval() const;
    void QuantityValidate(TField& field);
    void QuantityChange(TField& field);
    void RateChange(TField& field);
    void LocationChange(TField& field);
    void UnitChange(TField& field);
    void ConversionFactorChange(TField& field);
    void RefuseCommittedNonBlanket() const;
    void SumLinesIntoHeader(bool afterDelete);
    void TakeMirroredUnitsOffOrder(TDataSet& receiptLine);
    void BeginLineTransaction();
    void CommitLineTransaction();
    void RollBackLineTransaction();
    void AppendSetComponent(const QVariantMap& parent, const QString& component, double setQuantity);
    QString HeaderText(const char* field) const;
    double HeaderNumber(const char* field) const;
    bool IsBlanket() const;

    TtbDatabase& database_;
    POCardMode mode_;
    // The host's answers (GL account, budget, item-set cost codes).
    POLineHooks hostHooks_;
    QString orderNumber_;
    QStringList lockedNumbers_;
    // This store or delete started the transaction its line runs in.
    bool ownTransaction_ = false;
    bool storingNotesFlag_ = false;
    // The blanket check refused the value (the set explosion's message).
    bool blanketRefused_ = false;
};
