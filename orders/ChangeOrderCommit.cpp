/*
 * Carries a change order's rows into the order's lines, the stock quantities on order and the
 * order header. Rows come from a hash that ReadChangeRows fills or from a callback, and both
 * routes meet in one walk of the lines, where each line that has a row is edited, changed by
 * ApplyChangeRow and posted. The walk returns whether the order is done, which
 * ApplyChangeOrderToOrder takes as orderDone, so the lines have to be applied before the header.
 * The ChangeCommitKind selects the stock, completion and status rules, so both steps of one commit
 * need the same kind.
 */
#include "orders/ChangeOrderCommit.h"

#include <algorithm>
#include <optional>

#include "data/ControlSettings.h"
#include "data/Money.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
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
        // With 10 units ordered, 8 received and a change of 5, a line already complete now stands
        // at 15 and adds 15 - 8 = 7; the same change on an open line adds just the 5.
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
            // An open line of an automatic change order follows the close-out rule below,
            // including its test for the item.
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
    return ReadChangeRows(table, order, changeOrder);
}

ChangeRow ReadChangeRow(const TDataSet& rows)
{
    // The values are positional and must keep the order in which ChangeRow declares its members;
    // two swapped doubles would still compile.
    return { number(rows, "qtyordered"), number(rows, "qtyordinsum"), number(rows, "extendedvalue"),
        number(rows, "convfactor"), text(rows, "unitofmeasure") };
}

ChangeRows ReadChangeRows(TDataSet& table, const QString& order, const QString& changeOrder)
{
    table.SetRange({ order, changeOrder }, { order, changeOrder }); // on the first row
    ChangeRows rows;
    // A repeated polineno would replace the earlier row, since insert keeps one value per key.
    for (; !table.Eof(); table.Next())
        rows.insert(fieldOf(table, "polineno").AsLargeInt(), ReadChangeRow(table));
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
    // An order without lines gives 0, so the first sequence handed out after it is 1.
    int highest = 0;
    for (lines.First(); !lines.Eof(); lines.Next())
        highest = std::max(highest, fieldOf(lines, "poline").AsInteger());
    return highest;
}

bool ApplyChangeRow(TDataSet& line, const ChangeRow& row, ChangeCommitKind kind, QuantitiesOnOrder& quantities,
    const std::function<int()>& nextSequence)
{
    // Each field found once: a commit applies many rows.
    TField& completed = fieldOf(line, "completed");
    TField& revisedValue = fieldOf(line, "revextendedvalue");
    TField& sequence = fieldOf(line, "poline");
    // Read before completion is reassigned below, because the stock rules depend on the state the
    // line had before this change.
    const bool completedBefore = completed.AsBoolean();
    addTo(line, "revqtyordered", row.qtyordered);
    addTo(line, "unitsinsum", row.qtyordinsum);
    // Has to follow the raise of unitsinsum, which the Entry rule reads back from the line.
    moveStock(line, row, kind, completedBefore, quantities);
    // Rounded before the equality test below, so that a floating-point residue such as that of 0.1
    // + 0.2 does not keep a fully received line open.
    revisedValue.SetAsFloat(RoundCurrency(revisedValue.AsFloat() + row.extendedvalue));
    // Entry can also reopen a line: 100 received against 100 revised is complete, but a change of
    // 25 makes it 125 and incomplete. CloseOut reaches neither branch.
    if (kind == ChangeCommitKind::Entry)
        completed.SetAsBoolean(number(line, "valuereceived") == revisedValue.AsFloat());
    else if (kind == ChangeCommitKind::Automatic || kind == ChangeCommitKind::Close)
        completed.SetAsBoolean(true);
    fieldOf(line, "conversionfactor").SetAsFloat(row.convfactor);
    // A rate per the line's own unit, whatever its stocking factor.
    const double quantity = number(line, "revqtyordered");
    // The factor only decides whether the rate is rewritten and never enters the division: 125
    // over a quantity of 10 gives 12.5 with a factor of 1 or 12. A factor of 0 with a quantity, or
    // a line with neither quantity nor value, keeps its old rate.
    if (quantity * row.convfactor != 0)
        fieldOf(line, "unitrate").SetAsFloat(revisedValue.AsFloat() / quantity);
    else if (quantity == 0 && revisedValue.AsFloat() != 0)
        // A line left with a value and no quantity is a value-only line, which
        // has no rate; its old rate beside the new value would disagree.
        fieldOf(line, "unitrate").SetAsFloat(0);
    fieldOf(line, "unitofmeasure").SetAsString(row.unitofmeasure);
    if (sequence.AsInteger() == 0)
        sequence.SetAsInteger(nextSequence());
    return !completed.AsBoolean() && revisedValue.AsFloat() != 0;
}

bool ApplyChangeRows(TDataSet& lines, const ChangeRows& rows, ChangeCommitKind kind,
    QuantitiesOnOrder& quantities, const std::function<int()>& highestLine)
{
    return ApplyChangeRows(
        lines,
        [&rows](TDataSet& line) -> std::optional<ChangeRow> {
            const auto row = rows.constFind(fieldOf(line, "polineno").AsLargeInt());
            if (row == rows.constEnd())
                return std::nullopt;
            return *row;
        },
        kind, quantities, highestLine);
}

bool ApplyChangeRows(TDataSet& lines, const std::function<std::optional<ChangeRow>(TDataSet& line)>& rowOf,
    ChangeCommitKind kind, QuantitiesOnOrder& quantities, const std::function<int()>& highestLine)
{
    std::optional<int> maxLine;
    const auto nextSequence = [&] {
        if (!maxLine)
            maxLine = highestLine();
        return ++*maxLine;
    };
    // Stays true for an order without lines.
    bool orderDone = true;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        const std::optional<ChangeRow> row = rowOf(lines);
        if (row) {
            lines.Edit();
            ApplyChangeRow(lines, *row, kind, quantities, nextSequence);
            lines.Post();
        }
        // Tested for unchanged lines too, since one of them can hold the order open; that is why
        // the result of ApplyChangeRow is not used above.
        if (!fieldOf(lines, "completed").AsBoolean() && number(lines, "revextendedvalue") != 0)
            orderDone = false;
    }
    return orderDone;
}

double ChangeOrderCommitLimit(const QString& user)
{
    // Without GFDM nothing is loaded and the limit already held is returned.
    if (GFDM != nullptr)
        GFDM->LoadUserApprovalLimits(user);
    return UseAdvancedApproval ? POCommitLimit : COApprovalLimit;
}

void ApplyChangeOrderToOrder(
    TDataSet& header, double amount, double tax, bool orderDone, ChangeCommitKind kind)
{
    if (amount == 0)
        return;
    header.Edit();
    TField& status = fieldOf(header, "postatus");
    // Entry completes a done order from any status, while Automatic does so only from 4. CloseOut
    // matches no branch, so only the amounts change.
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
