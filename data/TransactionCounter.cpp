#include "data/TransactionCounter.h"

#include <algorithm>

#include "platform/db/Database.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"

TransactionCounter::TransactionCounter(TtbTable& control, const char* field, Holds holds)
    : control_(control)
    , field_(QLatin1String(field))
    , holds_(holds)
{
}

qint64 TransactionCounter::Next(int count)
{
    TtbDatabase& database = *control_.Database();
    if (!database.InTransaction())
        return drawStored(count);
    if (transaction_ == database.TransactionSerial()) {
        const qint64 first = last_ + 1;
        last_ += count;
        return first;
    }
    // A record some step has in edit is stored as the step's edit would be;
    // otherwise the first draw only reads the record and claims it: the
    // numbers drawn are written once, before the commit.
    const bool editing
        = control_.State() == TDataSetState::dsEdit || control_.State() == TDataSetState::dsInsert;
    const qint64 first = editing ? drawStored(count) : claimFirst(count);
    stored_ = editing ? first + count - 1 : first - 1;
    last_ = first + count - 1;
    transaction_ = database.TransactionSerial();
    database.BeforeCommit([this] { store(); });
    return first;
}

void TransactionCounter::Store()
{
    const TtbDatabase& database = *control_.Database();
    if (database.InTransaction() && transaction_ == database.TransactionSerial())
        store();
}

TField& TransactionCounter::editCounter()
{
    openIfClosed(control_);
    // The table's only record: a table on it stays there (its edit re-reads it).
    if (control_.Eof())
        control_.First();
    control_.Edit();
    return control_.FieldByName(field_);
}

qint64 TransactionCounter::claimFirst(int count)
{
    // Edit reads the record as it is now and fails as an edit does when
    // another workstation holds it; the claim then passes to the transaction.
    const TField& field = editCounter();
    if (control_.State() == TDataSetState::dsInsert) {
        // No record yet (a company's first draw): it is made now.
        control_.Cancel();
        return drawStored(count);
    }
    const qint64 held = field.AsLargeInt();
    control_.Cancel();
    control_.ClaimCurrentForTransaction();
    return holds_ == Holds::NextFree ? std::max<qint64>(held, 1) : held + 1;
}

qint64 TransactionCounter::drawStored(int count)
{
    qint64 first = 0;
    writeCounter([&](TField& field) {
        first = holds_ == Holds::NextFree ? std::max<qint64>(field.AsLargeInt(), 1) : field.AsLargeInt() + 1;
        return storedAfter(first + count - 1);
    });
    return first;
}

void TransactionCounter::store()
{
    if (last_ == stored_)
        return;
    writeCounter([this](TField&) { return storedAfter(last_); });
    stored_ = last_;
}

void TransactionCounter::writeCounter(const std::function<qint64(TField&)>& value)
{
    try {
        TField& field = editCounter();
        field.SetAsInteger(value(field));
        control_.Post();
    } catch (...) {
        // A failed write leaves no record in edit for a later step to post.
        if (control_.State() == TDataSetState::dsEdit || control_.State() == TDataSetState::dsInsert)
            control_.Cancel();
        throw;
    }
}
