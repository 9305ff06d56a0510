/*
 * Hands out order numbers and starts headers for an import, keeping one transaction of the
 * workstation store open around all the draws. The first draw starts it, and NewHeader can then be
 * called for many orders. Settle must follow the commit of the orders; without it the destructor
 * rolls back. After Settle the object is back in its starting state, and a further draw opens a
 * new transaction.
 */
#include "inquiries/ImportedOrderNumbers.h"

#include "data/ControlSettings.h"
#include "data/DocumentLocks.h"
#include "data/OrderNumbering.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "orders/OrderTypeSelection.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"

// Looks in the live headers first and opens the history only when the number is not found there.
bool ImportedOrderNumberTaken(TtbDatabase& database, const QString& number)
{
    for (const char* file : { "poheader", "HistPOH" }) {
        TtbTable orders(&database);
        OpenTableOn(orders, file, "ponumber");
        if (orders.FindKey({ number }))
            return true;
    }
    return false;
}

ImportedOrderNumbers::ImportedOrderNumbers(JobMethod jobMethod, OrderSequenceDraws* sequence)
    : jobMethod_(jobMethod)
    , sequence_(sequence)
{
}

ImportedOrderNumbers::~ImportedOrderNumbers()
{
    // The draws and the claims table are let go before the transaction they worked in is rolled
    // back. After a completed Settle started_ is false and nothing is rolled back.
    ownSequence_.reset();
    claims_.reset();
    if (started_ && GFDM != nullptr && GFDM->GFDATA.InTransaction())
        GFDM->GFDATA.Rollback();
}

QString ImportedOrderNumbers::draw(int type)
{
    if (!started_ && GFDM != nullptr) {
        GFDM->GFDATA.StartTransaction();
        started_ = true;
        // A run that keeps the table open needs no re-read here: every claim
        // look-up re-reads it.
        if (!GFDM->UserLocks.Active())
            claims_ = std::make_unique<TableScope>(GFDM->UserLocks);
    }
    QString drawn;
    switch (orders::NumberingMethodOf(type)) {
    case orders::NumberingMethod::FromLocation:
        drawn = NextLocationOrderNumber(CtlDefaultLocation, true);
        break;
    case orders::NumberingMethod::FromUser:
        // The user's counter lives in the workstation store.
        userCounterMoved_ = true;
        drawn = NextUserOrderNumber(true);
        break;
    // EmptyJob is tested first, so an XML import uses the job sequence for type 4 too; with
    // OrderCounter, type 4 has its own counter and other types use the purchase-order one.
    case orders::NumberingMethod::JobSequence:
        drawn = jobMethod_ == JobMethod::EmptyJob ? NextJobOrderNumber({}, true)
            : type == 4                           ? NextOrderNumber(4, true)
                                                  : drawFromSequence();
        break;
    case orders::NumberingMethod::TypeSequence:
        drawn = NextOrderNumber(4, true);
        break;
    default:
        drawn = drawFromSequence();
    }
    if (drawn.isEmpty())
        drawn = drawFromSequence();
    claimed_ << drawn;
    return drawn;
}

QString ImportedOrderNumbers::drawFromSequence()
{
    if (!sequence_) {
        ownSequence_ = std::make_unique<OrderSequenceDraws>(true);
        sequence_ = ownSequence_.get();
    }
    // When the block draw yields no number, a single one is taken from the counter instead.
    if (const std::optional<QString> drawn = sequence_->Next())
        return *drawn;
    return NextOrderNumber(1, true);
}

QString ImportedOrderNumbers::NewHeader(TtbTable& orders, const QString& number, int type)
{
    // A number given by the file is used without a draw, so it is neither claimed nor checked
    // here. Either kind is cut to 12 characters, and the caller should go on with the returned
    // form.
    const QString drawn = (number.isEmpty() ? draw(type) : number).left(12);
    orders.Insert();
    fieldaccess::fieldOf(orders, "ponumber").SetValue(drawn);
    fieldaccess::fieldOf(orders, "committed").SetValue(false);
    fieldaccess::fieldOf(orders, "postatus").SetValue(1);
    fieldaccess::fieldOf(orders, "potype").SetValue(QString::number(type));
    fieldaccess::fieldOf(orders, "stocklocation").SetValue(CtlDefaultLocation);
    return drawn;
}

void ImportedOrderNumbers::Settle()
{
    // started_ is set only when GFDM exists, which is why the code below uses it without a null
    // test.
    if (!started_)
        return;
    if (userCounterMoved_) {
        // The claims are removed inside the transaction, so that the commit keeps the moved
        // counter but leaves no claim behind.
        for (const QString& number : std::as_const(claimed_))
            GFDM->UnlockDocument(DocumentType::PurchaseOrder, number);
        GFDM->GFDATA.Commit();
    } else {
        // The claims were the transaction's only change and are released
        // anyway: undoing them leaves the same records without a write.
        GFDM->GFDATA.Rollback();
    }
    claims_.reset();
    claimed_.clear();
    started_ = false;
    // The orders are committed: their numbers need no holding now.
    if (ownSequence_) {
        // Only the object's own draws are dropped, and the pointer to them is cleared so that the
        // next draw makes new ones. A caller's sequence is left in place for its next transaction.
        ownSequence_.reset();
        sequence_ = nullptr;
    }
}

