#include "data/TransactionCounter.h"

#include "platform/db/Database.h"
#include "platform/db/OpenIfClosed.h"
#include "platform/db/Table.h"

TransactionCounter::TransactionCounter(TtbTable& control, const char* field)
    : control_(control)
    , field_(QLatin1String(field))
{
}

qint64 TransactionCounter::Next()
{
    TtbDatabase& database = *control_.Database();
    if (!database.InTransaction())
        return drawStored();
    if (transaction_ == database.TransactionSerial())
        return ++last_;
    stored_ = last_ = drawStored();
    transaction_ = database.TransactionSerial();
    database.BeforeCommit([this] { store(); });
    return last_;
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

qint64 TransactionCounter::drawStored()
{
    TField& field = editCounter();
    const qint64 number = field.AsLargeInt() + 1;
    field.SetAsInteger(number);
    control_.Post();
    return number;
}

void TransactionCounter::store()
{
    if (last_ == stored_)
        return;
    editCounter().SetAsInteger(last_);
    control_.Post();
    stored_ = last_;
}
