#pragma once
// The orders file of the record manager's test layouts, opened behind a data
// source, for the tests of data-aware controls and grids.

#include <QString>

#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

namespace uitest {

struct OrdersFixture {
    // Opens ORDERS of a fresh folder, holding orders "P1".."Pn" (supplier
    // "S" + number modulo 3, amount number * 10.5), ordered by ponumber.
    explicit OrdersFixture(int count = 3);

    void add(const QString& number, const QString& supplier, double amount);
    QString current() const;

    QString folder;
    TtbDatabase database;
    TtbTable orders { &database };
    TDataSource source { &orders };
};

}
