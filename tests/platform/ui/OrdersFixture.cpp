/*
 * Fills a fresh orders table through the same add() that the tests use for further records.
 */
#include "tests/platform/ui/OrdersFixture.h"

#include "platform/db/Field.h"
#include "tests/platform/db/DbTestTables.h"

namespace uitest {

OrdersFixture::OrdersFixture(int count)
    : folder(dbtest::makeFolder(QStringLiteral("orders")))
{
    // The directory must be set before Open, which looks for the table there.
    database.SetDirectory(folder);
    orders.SetTableName(QStringLiteral("ORDERS"));
    orders.Open();
    // Order 3, for example, gets "P3", "S0" and 31.5. Numbers are text, so "P10" sorts before
    // "P2".
    for (int number = 1; number <= count; ++number)
        add(QStringLiteral("P%1").arg(number), QStringLiteral("S%1").arg(number % 3), number * 10.5);
    // Adding leaves the position on a new record; the tests start from the first.
    orders.First();
}

void OrdersFixture::add(const QString& number, const QString& supplier, double amount)
{
    orders.Append();
    orders.FieldByName(QStringLiteral("ponumber")).SetAsString(number);
    orders.FieldByName(QStringLiteral("supplier")).SetAsString(supplier);
    orders.FieldByName(QStringLiteral("amount")).SetAsFloat(amount);
    orders.Post();
}

QString OrdersFixture::current() const { return orders.FieldByName(QStringLiteral("ponumber")).AsString(); }

}
