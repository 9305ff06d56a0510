#pragma once
// Reading back what an order import wrote, for the import tests.

#include <QString>
#include <QVariant>

#include "data/UQZDM.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"

namespace importtest {

// The rows of table (of order, or all when order is empty).
inline int RowCount(const char* table, const QString& order = {})
{
    TtbTable rows(&QZDM->KQDATA);
    rows.SetTableName(QLatin1String(table));
    rows.Open();
    int n = 0;
    for (rows.First(); !rows.Eof(); rows.Next())
        n += order.isEmpty() || fieldaccess::fieldOf(rows, "ponumber").AsString().trimmed() == order;
    return n;
}

// A field of the order's header; invalid when there is no such order.
inline QVariant HeaderValue(const QString& order, const char* field)
{
    TtbTable rows(&QZDM->KQDATA);
    rows.SetTableName(QStringLiteral("poheader"));
    rows.Open();
    return rows.Locate(QStringLiteral("ponumber"), order, {}) ? fieldaccess::fieldOf(rows, field).Value()
                                                              : QVariant();
}

// POCTRL's order line counter (the last line id given).
inline qint64 NextOrderLineCounter()
{
    TtbTable control(&QZDM->KQDATA);
    control.SetTableName(QStringLiteral("poctrl"));
    control.Open();
    control.First();
    return fieldaccess::fieldOf(control, "ponextlineno").AsLargeInt();
}
}
