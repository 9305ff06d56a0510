#pragma once
// The move of finished orders into the six order history files, without a
// display (the dialog TPOToHist asks, shows the progress and opens the
// journals). An order moves with its lines, its lines' notes and
// attachments, and its change orders with their lines, in a transaction of
// its own (inquiries/HistoryMove.h holds the rules every move shares).
//
// An order qualifies when, with S the sequence of the last send of
// commitments (CONTROL.kqcmpostseq) read at the start of the run:
//   1. it is Complete or Void (postatus above 4), 2. committed, 3. sent to
//   job cost, 4. in an earlier send run (popostsequence below S), 5. dated
//   on or before the cut-off date; and, walking its change orders in key
//   order, 6. none is neither sent nor voided, and 7. the last one (0
//   without any) was not sent in the last run (popostsequence not S).
// The trial run lists without writing; it looks at the change orders (6
// and 7) only of an order whose lastvarno is not 0.

#include <functional>
#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>

#include "inquiries/HistoryMove.h"
#include "platform/db/Table.h"

class TtbDatabase;

class OrderHistoryMove final {
public:
    // Opens the six live and the six history files on database.
    explicit OrderHistoryMove(TtbDatabase& database);
    ~OrderHistoryMove();
    OrderHistoryMove(const OrderHistoryMove&) = delete;
    OrderHistoryMove& operator=(const OrderHistoryMove&) = delete;

    // Progress of a run: the number of live orders when it starts, then one
    // step per live order walked.
    std::function<void(int orders)> RunStarted;
    std::function<void()> OrderWalked;

    // The trial run: lists the orders that would move; writes nothing.
    void PreProcess(const QDate& cutoff);
    // The move: each qualifying order in a transaction of its own. An order
    // that fails is rolled back whole, noted with the reason, and the run
    // goes on.
    void TransferToHistory(const QDate& cutoff);

    // The orders of the last run (moved, or found by the trial run), once
    // each, in walking order.
    const QStringList& Orders() const { return orders_; }
    int MovedOrders() const { return movedOrders_; }
    int MovedChangeOrders() const { return movedChangeOrders_; }
    const std::vector<LeftLive>& LeftLiveOrders() const { return leftLive_; }
    bool MoveHasRun() const { return moveHasRun_; }
    bool TrialHasRun() const { return trialHasRun_; }

    // The message closing the last move: the counts, then each order left
    // live with its reason.
    QString TransferMessage() const;
    // The message closing the last trial run.
    QString PreProcessMessage() const;

    // The journal of the last run, written on `today`: the pre-process
    // journal from the live files after a trial run, else the transfer log
    // from the history files, closed by the orders left live.
    QString JournalFileName(const QDate& today) const;
    QStringList JournalLines(const QDate& today, const QString& dataFolder) const;

private:
    int ReadPostSequence();
    bool HeaderQualifies(int postSequence, const QDate& cutoff) const;
    bool ChangeOrdersAllow(const QString& order, int postSequence);
    struct Moves;
    void MoveOrder(const QString& order, Moves& moves, int& changeOrders);
    void ClearRun();
    QString OrderLine(const TDataSet& header, bool preProcess) const;
    QStringList ChangeOrderLines(TtbTable& changeOrders, const QString& order) const;

    TtbDatabase& database_;
    TtbTable header_;
    TtbTable lines_;
    TtbTable attachments_;
    TtbTable notes_;
    TtbTable changeOrders_;
    TtbTable changeLines_;
    TtbTable histHeader_;
    TtbTable histLines_;
    TtbTable histAttachments_;
    TtbTable histNotes_;
    TtbTable histChangeOrders_;
    TtbTable histChangeLines_;

    QStringList orders_;
    std::vector<LeftLive> leftLive_;
    int movedOrders_ = 0;
    int movedChangeOrders_ = 0;
    bool moveHasRun_ = false;
    bool trialHasRun_ = false;
};
