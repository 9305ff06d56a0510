#pragma once
// Numbers and new headers of the orders an import writes (CSV and XML).
//
// A drawn number is claimed for this session (USERLOCKS) so that no other
// workstation hands it out before the order is stored. Committing each claim
// and each release on its own costs two writes of the workstation store per
// order, which made an import many times slower than its own writes. Instead
// the claims of one import transaction are made inside a transaction of the
// workstation store: from the first claim on it holds that store's write lock,
// so no other session can claim any number until the orders are committed;
// the orders are committed first, then the claims are released by rolling
// that transaction back (committed instead when the user's order counter,
// kept in that store, moved). A failure rolls both back: no order, no claim.
// Numbers from the purchase-order counter are drawn in blocks inside those
// two transactions (OrderSequenceDraws): held in the lock file until the
// orders are committed rather than claimed one by one.

#include <memory>

#include <QString>
#include <QStringList>

class TtbDatabase;
class TtbTable;

// Whether an order number stands in the live orders or the order history
// (a number kept in history is as taken as a live one).
bool ImportedOrderNumberTaken(TtbDatabase& database, const QString& number);

class OrderSequenceDraws;
class TableScope;

class ImportedOrderNumbers final {
public:
    // How method 4 (numbers by job) draws for a purchase order: from the
    // purchase-order counter (CSV), or from the job sequence of no job (XML).
    enum class JobMethod { OrderCounter, EmptyJob };

    // sequence: the draws from the purchase-order counter of a run that
    // stores its orders in several transactions, one after the other, each
    // with an ImportedOrderNumbers of its own (the draws keep what they read
    // from one to the next); none: this draws on its own.
    explicit ImportedOrderNumbers(
        JobMethod jobMethod = JobMethod::OrderCounter, OrderSequenceDraws* sequence = nullptr);
    // Rolls back what Settle did not commit: the claims vanish.
    ~ImportedOrderNumbers();
    ImportedOrderNumbers(const ImportedOrderNumbers&) = delete;
    ImportedOrderNumbers& operator=(const ImportedOrderNumbers&) = delete;

    // Inserts a new header into orders (left in insert, not posted): number
    // given (file numbers), or drawn by the numbering method of the order
    // type (1 or 4), the purchase-order counter when that gives none;
    // committed false, status 1, potype, the default stock location.
    // Returns the number (at most 12 characters).
    QString NewHeader(TtbTable& orders, const QString& number, int type);

    // After the caller's transaction has committed: the run's claims
    // released, the workstation store's transaction ended. Throws
    // EDatabaseError when that store cannot be written (the orders stand).
    void Settle();

private:
    QString draw(int type);
    // The purchase-order counter's next number, drawn in blocks.
    QString drawFromSequence();

    JobMethod jobMethod_;
    bool started_ = false;
    bool userCounterMoved_ = false;
    QStringList claimed_;
    // The claims table, open while the run's transaction on the workstation
    // store lasts: no other workstation writes claims meanwhile, so each
    // draw need not open it anew.
    std::unique_ptr<TableScope> claims_;
    // The draws from the purchase-order counter: inside the run's two
    // transactions, what is free is read for many numbers at once. Its own
    // (ownSequence_), or the caller's.
    std::unique_ptr<OrderSequenceDraws> ownSequence_;
    OrderSequenceDraws* sequence_ = nullptr;
};

