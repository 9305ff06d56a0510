#pragma once
// The header and line data sets of one order as the order entry window holds
// them: the header on the order, the lines ranged on it in line-id order.

#include <gtest/gtest.h>

#include "platform/db/Table.h"

inline void OpenOrderTables(TtbTable& header, TtbTable& lines, const QString& orderNumber)
{
    header.SetTableName(QStringLiteral("poheader"));
    header.SetIndexFieldNames(QStringLiteral("ponumber"));
    header.Open();
    ASSERT_TRUE(header.FindKey({ orderNumber }));
    lines.SetTableName(QStringLiteral("podetail"));
    lines.SetIndexFieldNames(QStringLiteral("ponumber;polineno"));
    lines.Open();
    lines.SetRange({ orderNumber }, { orderNumber });
}
