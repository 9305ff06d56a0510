#include "orders/ChangeOrderCommit.h"

#include <algorithm>
#include <optional>

#include "data/Money.h"
#include "data/TableScope.h"
#include "orders/LineKind.h"
#include "orders/QuantitiesOnOrder.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"

namespace orders {

namespace {

    using fieldaccess::fieldOf;
    using fieldaccess::number;
    using fieldaccess::text;

    constexpr int orderPartlyReceived = 4;
    constexpr int orderComplete = 5;

    void addTo(TDataSet& line, const char* field, double amount)
    {
        fieldOf(line, field).SetAsFloat(number(line, field) + amount);
    }

    // Whether stock moves for a changed line and by how much.
    void moveStock(TDataSet& line, const ChangeRow& row, ChangeCommitKind kind, bool completedBefore,
        QuantitiesOnOrder& quantities)
    {
        const QString item = text(line, "itemcode");
        if (lineKindOf(text(line, "job"), text(line, "equipment"), item) != LineKind::Stock)
            return;
        const QString location = text(line, "location");
        switch (kind) {
        case ChangeCommitKind::Entry:
            // unitsinsum is the value the commit has just raised.
            quantities.Add(item, location,
                completedBefore ? number(line, "unitsinsum") - number(line, "unitsrecinsum")
                                : row.qtyordinsum);
            return;
        case ChangeCommitKind::Close:
            if (!completedBefore)
                quantities.Add(item, location, row.qtyordinsum);
            return;
        case ChangeCommitKind::Automatic:
            if (completedBefore)
                return;
            [[fallthrough]];
        case ChangeCommitKind::CloseOut:
            // An item not on file moves neither quantity here.
            if (quantities.HasItem(item))
                quantities.Add(item, location, row.qtyordinsum);
            return;
        }
    }

}

ChangeRows ReadChangeRows(TtbDatabase& database, const QString& order, const QString& changeOrder)
{
    TtbTable table(&database);
    table.SetTableName(QStringLiteral("povardet"));
    table.SetIndexFieldNames(QStringLiteral("ponumber;povarno;polineno"));
    const TableScope scope(table);
    table.SetRange({ order, changeOrder }, { order, changeOrder });
    ChangeRows rows;
    for (table.First(); !table.Eof(); table.Next())
        rows.insert(fieldOf(table, "polineno").AsLargeInt(),
            { number(table, "qtyordered"), number(table, "qtyordinsum"), number(table, "extendedvalue"),
                number(table, "convfactor"), text(table, "unitofmeasure") });
    return rows;
}

int HighestLineSequence(TtbDatabase& database, const QString& order)
{
    TtbTable lines(&database);
    lines.SetTableName(QStringLiteral("podetail"));
    lines.SetIndexFieldNames(QStringLiteral("ponumber;polineno"));
    lines.SetReadOnly(true);
    const TableScope scope(lines);
    lines.SetRange({ order }, { order });
    int highest = 0;
    for (lines.First(); !lines.Eof(); lines.Next())
        highest = std::max(highest, fieldOf(lines, "poline").AsInteger());
    return highest;
}

bool ApplyChangeRows(TDataSet& lines, const ChangeRows& rows, ChangeCommitKind kind,
    QuantitiesOnOrder& quantities, const std::function<int()>& highestLine)
{
    std::optional<int> maxLine;
    bool orderDone = true;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        const auto row = rows.constFind(fieldOf(lines, "polineno").AsLargeInt());
        if (row != rows.constEnd()) {
            const bool completedBefore = fieldOf(lines, "completed").AsBoolean();
            lines.Edit();
            addTo(lines, "revqtyordered", row->qtyordered);
            addTo(lines, "unitsinsum", row->qtyordinsum);
            moveStock(lines, *row, kind, completedBefore, quantities);
            fieldOf(lines, "revextendedvalue")
                .SetAsFloat(RoundCurrency(number(lines, "revextendedvalue") + row->extendedvalue));
            if (kind == ChangeCommitKind::Entry)
                fieldOf(lines, "completed")
                    .SetAsBoolean(number(lines, "valuereceived") == number(lines, "revextendedvalue"));
            else if (kind == ChangeCommitKind::Automatic || kind == ChangeCommitKind::Close)
                fieldOf(lines, "completed").SetAsBoolean(true);
            fieldOf(lines, "conversionfactor").SetAsFloat(row->convfactor);
            // A rate per the line's own unit, whatever its stocking factor.
            const double quantity = number(lines, "revqtyordered");
            if (quantity * row->convfactor != 0)
                fieldOf(lines, "unitrate").SetAsFloat(number(lines, "revextendedvalue") / quantity);
            fieldOf(lines, "unitofmeasure").SetAsString(row->unitofmeasure);
            if (fieldOf(lines, "poline").AsInteger() == 0) {
                if (!maxLine)
                    maxLine = highestLine();
                fieldOf(lines, "poline").SetAsInteger(++*maxLine);
            }
            lines.Post();
        }
        if (!fieldOf(lines, "completed").AsBoolean() && number(lines, "revextendedvalue") != 0)
            orderDone = false;
    }
    return orderDone;
}

void ApplyChangeOrderToOrder(
    TDataSet& header, double amount, double tax, bool orderDone, ChangeCommitKind kind)
{
    if (amount == 0)
        return;
    header.Edit();
    TField& status = fieldOf(header, "postatus");
    if (kind == ChangeCommitKind::Entry) {
        if (orderDone)
            status.SetAsInteger(orderComplete);
        else if (status.AsInteger() == orderComplete)
            status.SetAsInteger(orderPartlyReceived);
    } else if (kind == ChangeCommitKind::Automatic && orderDone
        && status.AsInteger() == orderPartlyReceived) {
        status.SetAsInteger(orderComplete);
    } else if (kind == ChangeCommitKind::Close && status.AsInteger() == orderComplete) {
        status.SetAsInteger(orderPartlyReceived);
    }
    fieldOf(header, "porevisedamt").SetAsFloat(RoundCurrency(number(header, "porevisedamt") + amount));
    fieldOf(header, "revtaxtotal").SetAsFloat(RoundCurrency(number(header, "revtaxtotal") + tax));
    header.Post();
}

}
