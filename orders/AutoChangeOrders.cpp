/*
 * Writes change orders that carry the difference between what an order's lines received and their
 * revised order values, and applies them to the order. One path creates the change order and
 * commits it in a second step from the stored rows. The other, CreateCommittedChangeOrder, writes
 * and applies each row in a single walk over tables that are already open. AutoChangeOrders uses
 * the first path for lists of orders, within its own transactions, and reports failures. The free
 * functions open no transaction themselves, so a caller that wants all or nothing must hold one
 * around them.
 */
#include "orders/AutoChangeOrders.h"

#include "data/ControlSettings.h"
#include "data/Money.h"
#include "data/TableScope.h"
#include "orders/ChangeOrderCommit.h"
#include "orders/ChangeOrderNumbering.h"
#include "orders/ChangeOrderRecords.h"
#include "orders/LineHostCodes.h"
#include "orders/QuantitiesOnOrder.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

namespace orders {

namespace {

    using fieldaccess::editing;
    using fieldaccess::fieldOf;
    using fieldaccess::number;
    using fieldaccess::text;

    // The postatus of an order header that GenerateChangeOrders asks for and MarkOrderComplete
    // sets.
    constexpr int autoOrderComplete = 5;

    // The range on the order number alone takes in all its change orders, and one that is not
    // committed is enough. The range is lifted again so that the caller's next FindKey works on
    // the whole table.
    bool hasUncommittedChangeOrder(TtbTable& changeOrders, const QString& order)
    {
        changeOrders.SetRange({ order }, { order });
        bool found = false;
        for (changeOrders.First(); !changeOrders.Eof() && !found; changeOrders.Next())
            found = fieldOf(changeOrders, "postatus").AsInteger() != ChangeOrderStatus::Committed;
        changeOrders.CancelRange();
        return found;
    }

    // Whether a line gets a change line: a value difference, or for a
    // unit-rate close-out an over-receipt of an open line or any difference
    // of a completed one.
    bool lineHasDifference(const TDataSet& line, bool unitRateCloseOut)
    {
        // Received 80 against a revised 100: an ordinary run writes a change row, a close-out does
        // so only if the line is completed. Received 120 against 100 gets a row in either case.
        const double received = number(line, "valuereceived");
        const double revised = number(line, "revextendedvalue");
        if (!unitRateCloseOut)
            return revised - received != 0;
        return fieldOf(line, "completed").AsBoolean() ? received != revised : received > revised;
    }

    // An automatic change order is committed as approved.
    void setCommitted(TtbTable& changeOrders)
    {
        fieldOf(changeOrders, "committed").SetAsBoolean(true);
        fieldOf(changeOrders, "postatus").SetAsInteger(ChangeOrderStatus::Committed);
        fieldOf(changeOrders, "status").SetAsInteger(ReportingStatus::Approved);
    }

    // For a posted header that is current in the table. A header still being appended takes
    // setCommitted alone and is posted by its caller.
    void markCommitted(TtbTable& changeOrders)
    {
        changeOrders.Edit();
        setCommitted(changeOrders);
        changeOrders.Post();
    }

    // The fields of a new change-order header of order (current in orders),
    // appended and not yet posted.
    void appendChangeOrderHeader(TtbTable& orders, TtbTable& changeOrders, const QString& order,
        const QString& changeOrder, const AutoChangeOrderSpec& spec)
    {
        changeOrders.Append();
        fieldOf(changeOrders, "ponumber").SetAsString(order);
        fieldOf(changeOrders, "povarno").SetAsString(changeOrder);
        fieldOf(changeOrders, "supplier").SetAsString(text(orders, "supplier"));
        // The two tables spell this field differently, and each name has to match its own table.
        fieldOf(changeOrders, "requistionno").SetAsString(text(orders, "requisitionno"));
        fieldOf(changeOrders, "povardate").SetValue(spec.date);
        fieldOf(changeOrders, "stocklocation").SetAsString(text(orders, "stocklocation"));
        fieldOf(changeOrders, "deliverydate").SetValue(fieldOf(orders, "deliverydate").Value());
        fieldOf(changeOrders, "autocoorder").SetAsBoolean(spec.automatic);
        // Both states start as pending, so setCommitted has to come after this function, not
        // before it.
        fieldOf(changeOrders, "postatus").SetAsInteger(ChangeOrderStatus::Pending);
        fieldOf(changeOrders, "status").SetAsInteger(ReportingStatus::Pending);
    }

    // The fields a change row is written from (the order line) and to (the
    // row), found once for a change order rather than by name for each row.
    struct ChangeRowFields {
        ChangeRowFields(const TDataSet& lines, const TDataSet& rows)
            : lineNo(fieldOf(lines, "polineno"))
            , received(fieldOf(lines, "qtyrecd"))
            , revised(fieldOf(lines, "revqtyordered"))
            , valueReceived(fieldOf(lines, "valuereceived"))
            , revisedValue(fieldOf(lines, "revextendedvalue"))
            , lastRate(fieldOf(lines, "thistranunitrate"))
            , taxGroup(fieldOf(lines, "taxgroup"))
            , account(fieldOf(lines, "glaccount"))
            , factor(fieldOf(lines, "conversionfactor"))
            , unit(fieldOf(lines, "unitofmeasure"))
            , unitsReceived(fieldOf(lines, "unitsrecinsum"))
            , units(fieldOf(lines, "unitsinsum"))
            , rowOrder(fieldOf(rows, "ponumber"))
            , rowNumber(fieldOf(rows, "povarno"))
            , rowLineNo(fieldOf(rows, "polineno"))
            , rowQuantity(fieldOf(rows, "qtyordered"))
            , rowRate(fieldOf(rows, "unitrate"))
            , rowValue(fieldOf(rows, "extendedvalue"))
            , rowTaxGroup(fieldOf(rows, "taxgroup"))
            , rowAccount(fieldOf(rows, "glaccount"))
            , rowFactor(fieldOf(rows, "convfactor"))
            , rowUnit(fieldOf(rows, "unitofmeasure"))
            , rowUnits(fieldOf(rows, "qtyordinsum"))
            , rowTax(fieldOf(rows, "taxamount"))
            , rowNewLine(fieldOf(rows, "newpoline"))
        {
        }
        // These are references to the tables' fields, not values: they follow the current line and
        // row, and the object must not outlive either table.
        TField &lineNo, &received, &revised, &valueReceived, &revisedValue, &lastRate, &taxGroup, &account, &factor,
            &unit, &unitsReceived, &units;
        TField &rowOrder, &rowNumber, &rowLineNo, &rowQuantity, &rowRate, &rowValue, &rowTaxGroup, &rowAccount,
            &rowFactor, &rowUnit, &rowUnits, &rowTax, &rowNewLine;
    };

    // The change row of the current line (f's lines), appended to rows and
    // posted; adds its value to amount and its tax to tax.
    void appendChangeRow(const ChangeRowFields& f, TtbTable& rows, const QString& order, const QString& changeOrder,
        const AutoChangeOrderSpec& spec, double& amount, double& tax)
    {
        rows.Append();
        f.rowOrder.SetAsString(order);
        f.rowNumber.SetAsString(changeOrder);
        f.rowLineNo.SetValue(f.lineNo.Value());
        // Received minus revised, so a shortfall is negative: 8 received of 10 gives -2, and
        // values of 80 against 100 give -20.
        const double quantity = f.received.AsFloat() - f.revised.AsFloat();
        f.rowQuantity.SetAsFloat(quantity);
        const double value = RoundCurrency(f.valueReceived.AsFloat() - f.revisedValue.AsFloat());
        // Without rateFromValue the row takes the line's thistranunitrate, which need not equal
        // value / quantity. With it, -20 / -2 gives a rate of 10; at quantity 0 there is nothing
        // to divide by and the rate stays unset.
        if (!spec.rateFromValue)
            f.rowRate.SetAsFloat(f.lastRate.AsFloat());
        else if (quantity != 0)
            f.rowRate.SetAsFloat(value / quantity);
        // Taken from the difference of the two values, not from quantity times rate, so the rate
        // chosen above has no effect on it.
        f.rowValue.SetAsFloat(value);
        const QString taxGroup = f.taxGroup.AsString();
        f.rowTaxGroup.SetAsString(taxGroup);
        f.rowAccount.SetAsString(f.account.AsString());
        const double factor = f.factor.AsFloat();
        // A line without a factor is written with 1, which changes nothing when multiplied.
        f.rowFactor.SetAsFloat(factor == 0 ? 1.0 : factor);
        f.rowUnit.SetAsString(f.unit.AsString());
        f.rowUnits.SetAsFloat(f.unitsReceived.AsFloat() - f.units.AsFloat());
        if (TaxInUse()) {
            const std::optional<double> rate = HostTaxGroupRate(taxGroup);
            // The rate is a percentage: a value of -20 at 10 gives a tax of -2. A group without a
            // rate gives 0. Rounding each line keeps the running total equal to the sum of the
            // taxes stored in the rows.
            const double lineTax = rate ? RoundCurrency(value * *rate / 100) : 0.0;
            f.rowTax.SetAsFloat(lineTax);
            tax += lineTax;
        }
        f.rowNewLine.SetAsBoolean(false);
        rows.Post();
        amount += value;
    }

    // Adding rounded amounts in floating point can leave tiny fractions, so the sums are rounded
    // once more. The header must be in edit or newly appended; the caller posts it.
    void setChangeOrderTotals(TtbTable& changeOrders, double amount, double tax)
    {
        fieldOf(changeOrders, "povaramount").SetAsFloat(RoundCurrency(amount));
        fieldOf(changeOrders, "taxtotal").SetAsFloat(RoundCurrency(tax));
    }

    // Posts the header first, then the rows, and reopens the header for totals that are known only
    // after the walk. When no line differs, the change order still exists, with no rows and a
    // total of 0.
    QString createChangeOrder(
        TtbTable& orders, TtbTable& changeOrders, TtbTable& lines, TtbTable& rows, const AutoChangeOrderSpec& spec)
    {
        const QString order = text(orders, "ponumber");
        const QString changeOrder = DrawChangeOrderNumber(orders, changeOrders, ChangeOrderNumberStart::FirstFree);
        appendChangeOrderHeader(orders, changeOrders, order, changeOrder, spec);
        changeOrders.Post();

        lines.SetRange({ order }, { order }); // on the first line
        const ChangeRowFields fields(lines, rows);
        double amount = 0;
        double tax = 0;
        for (; !lines.Eof(); lines.Next())
            if (lineHasDifference(lines, spec.unitRateCloseOut))
                appendChangeRow(fields, rows, order, changeOrder, spec, amount, tax);
        changeOrders.Edit();
        setChangeOrderTotals(changeOrders, amount, tax);
        changeOrders.Post();
        return changeOrder;
    }

    // Commits a change order that is already stored: marks its header, applies its rows to the
    // order's lines, then its totals to the order header. Either exception can leave the work half
    // done, since the second comes after the lines were changed, so the caller's transaction has
    // to undo it.
    void commitInto(TtbDatabase& database, TtbTable& orders, TtbTable& changeOrders, TtbTable& lines,
        TDataSet& rows, QuantitiesOnOrder& quantities, const QString& order, const QString& changeOrder,
        ChangeCommitKind kind)
    {
        if (!changeOrders.FindKey({ order, changeOrder }))
            throw Exception(QStringLiteral("Change order ") + changeOrder.trimmed() + QStringLiteral(" is missing."));
        markCommitted(changeOrders);
        lines.SetRange({ order }, { order });
        // The highest line sequence is passed as a function, so the query runs only if
        // ApplyChangeRows asks for it.
        const bool done = ApplyChangeRows(lines, ReadChangeRows(rows, order, changeOrder), kind, quantities,
            [&database, &order] { return HighestLineSequence(database, order); });
        if (!orders.FindKey({ order }))
            throw Exception(QStringLiteral("Order ") + order.trimmed() + QStringLiteral(" is missing."));
        // Reads the totals from changeOrders, which must still stand on the record found at the
        // start.
        ApplyChangeOrderToOrder(
            orders, number(changeOrders, "povaramount"), number(changeOrders, "taxtotal"), done, kind);
    }

    // The texts begin with a blank because the number is put directly before them: 1 takes the
    // singular, 0 and 2 the plural.
    QString countText(int n, const char* one, const char* many)
    {
        return QString::number(n) + QLatin1String(n == 1 ? one : many);
    }

}

AutoChangeOrders::AutoChangeOrders(TtbDatabase& database)
    : database_(database)
{
}

// LogError is optional; when it is not set, nothing is recorded here.
void AutoChangeOrders::ReportFailure(const QString& what, const QString& error)
{
    if (LogError)
        LogError(what + QStringLiteral(": ") + error);
}

// orders must stand on the order concerned. The other three tables are opened just for this call,
// and the new change order is left pending.
QString CreateAutoChangeOrder(TtbDatabase& database, TtbTable& orders, const AutoChangeOrderSpec& spec)
{
    TtbTable changeOrders(&database);
    OpenTableOn(changeOrders, "povar", "ponumber;povarno");
    TtbTable lines(&database);
    OpenTableOn(lines, "podetail", "ponumber;polineno");
    TtbTable rows(&database);
    OpenTableOn(rows, "povardet", "ponumber;povarno;polineno");
    return createChangeOrder(orders, changeOrders, lines, rows, spec);
}

// Opens its own set of tables, the order header included, so the positions and ranges of tables
// the caller has open are not disturbed.
void CommitChangeOrderInto(
    TtbDatabase& database, const QString& order, const QString& changeOrder, ChangeCommitKind kind)
{
    TtbTable changeOrders(&database);
    OpenTableOn(changeOrders, "povar", "ponumber;povarno");
    TtbTable lines(&database);
    OpenTableOn(lines, "podetail", "ponumber;polineno");
    TtbTable rows(&database);
    OpenTableOn(rows, "povardet", "ponumber;povarno;polineno");
    QuantitiesOnOrder quantities(database);
    TtbTable orders(&database);
    OpenTableOn(orders, "poheader", "ponumber");
    commitInto(database, orders, changeOrders, lines, rows, quantities, order, changeOrder, kind);
}

// Creates and commits in one walk over the lines. tables.orders must stand on the order, and since
// no range is set here, tables.lines must already be limited to that order's lines.
QString CreateCommittedChangeOrder(ChangeOrderTables& tables, const AutoChangeOrderSpec& spec, ChangeCommitKind kind)
{
    TtbTable& orders = tables.orders;
    const QString order = text(orders, "ponumber");
    // The header stays in edit until the change order's value joins its
    // lastvarno: one write of it.
    const QString changeOrder
        = DrawChangeOrderNumberInEdit(orders, tables.changeOrders, ChangeOrderNumberStart::FirstFree);
    const ChangeRowFields fields(tables.lines, tables.rows);
    double amount = 0;
    double tax = 0;
    // Each changed line is written as a change row and takes it at once: the
    // rows need not be read back, nor the lines walked again.
    const bool done = ApplyChangeRows(
        tables.lines,
        [&](TDataSet& line) -> std::optional<ChangeRow> {
            // No value means the line has no change row.
            if (!lineHasDifference(line, spec.unitRateCloseOut))
                return std::nullopt;
            appendChangeRow(fields, tables.rows, order, changeOrder, spec, amount, tax);
            return ReadChangeRow(tables.rows); // as stored
        },
        kind, tables.quantities, [&tables, &order] { return HighestLineSequence(tables.database, order); });
    // Written whole once its totals are known, already committed.
    TtbTable& changeOrders = tables.changeOrders;
    // Has to wait until ApplyChangeRows has returned: amount and tax grow inside its callback and
    // are complete only then. The rows are therefore posted before their header, the reverse of
    // createChangeOrder.
    appendChangeOrderHeader(orders, changeOrders, order, changeOrder, spec);
    setChangeOrderTotals(changeOrders, amount, tax);
    setCommitted(changeOrders);
    changeOrders.Post();
    ApplyChangeOrderToOrder(
        orders, number(changeOrders, "povaramount"), number(changeOrders, "taxtotal"), done, kind);
    if (editing(orders)) // a change order of 0 leaves the rest of the header alone
        orders.Post();
    return changeOrder;
}

ChangeOrderTables::ChangeOrderTables(TtbDatabase& database)
    : database(database)
    , orders(&database)
    , changeOrders(&database)
    , lines(&database)
    , rows(&database)
    , quantities(database)
{
    // Each index starts with ponumber, on which the ranges and key lookups by order depend.
    OpenTableOn(orders, "poheader", "ponumber");
    OpenTableOn(changeOrders, "povar", "ponumber;povarno");
    OpenTableOn(lines, "podetail", "ponumber;polineno");
    OpenTableOn(rows, "povardet", "ponumber;povarno;polineno");
}

// Runs in a transaction of its own, after the one that created the change order. A failure
// therefore leaves the change order in place, still pending, and the false result lets the caller
// go on with the next order.
bool AutoChangeOrders::CommitAutoChangeOrder(const QString& order, const QString& changeOrder)
{
    try {
        TransactionGuard transaction(database_);
        CommitChangeOrderInto(database_, order, changeOrder, ChangeCommitKind::Automatic);
        transaction.Commit();
        return true;
    } catch (const Exception& failure) {
        ReportFailure(QStringLiteral("The change order of order ") + order.trimmed()
                + QStringLiteral(" was created but not committed"),
            failure.message());
        return false;
    }
}

// Handles each order by itself and notes the outcome in its row. An exception while creating ends
// the whole run without a summary; the orders done before it are already committed and stay so.
void AutoChangeOrders::GenerateChangeOrders()
{
    TtbTable orders(&database_);
    OpenTableOn(orders, "poheader", "ponumber");
    TtbTable changeOrders(&database_);
    OpenTableOn(changeOrders, "povar", "ponumber;povarno");
    int generated = 0;
    int refused = 0;
    QStringList notCommitted;
    for (AutoChangeOrderRow& row : Orderlist) {
        if (row.order.trimmed().isEmpty())
            continue;
        if (!orders.Locate(QStringLiteral("ponumber"), row.order.trimmed(), loCaseInsensitive)) {
            row.status = kOrderNotFound;
            continue;
        }
        if (fieldOf(orders, "postatus").AsInteger() != autoOrderComplete) {
            row.status = kOrderNotComplete;
            continue;
        }
        // The number as stored: the row's text may differ in letter case or blanks, and the key
        // lookups below need the stored form.
        const QString order = text(orders, "ponumber");
        // A lastvarno of 0 is taken to mean that the order has no change orders yet, which saves
        // the search.
        if (fieldOf(orders, "lastvarno").AsInteger() != 0 && hasUncommittedChangeOrder(changeOrders, order)) {
            row.status = kUncommittedChangeOrders;
            // Only these refusals reach the summary; orders not found or not complete are told in
            // their row's status alone.
            ++refused;
            continue;
        }
        ++generated;
        QString changeOrder;
        try {
            TransactionGuard transaction(database_);
            changeOrder = CreateAutoChangeOrder(database_, orders, { ChangeOrderDate, true, false, false });
            transaction.Commit();
        } catch (...) {
            // The transaction guard is already gone here, so its transaction has ended. The header
            // may still be in edit and hold values from the abandoned attempt, so the edit is
            // dropped and the table refreshed before the exception goes on.
            if (editing(orders))
                orders.Cancel();
            orders.Refresh();
            throw;
        }
        row.status = kChangeOrderCreated;
        // The new header was written through another table object, so this one is refreshed before
        // it looks for the record.
        changeOrders.Refresh();
        if (!changeOrders.FindKey({ order, changeOrder }))
            continue;
        // Compared with its sign: a reduction passes any maximum of 0 or more.
        if (COAutoCommit && number(changeOrders, "povaramount") <= MaxAutoCOValue
            && !CommitAutoChangeOrder(order, changeOrder)) {
            row.status = kChangeOrderNotCommitted;
            notCommitted << order.trimmed();
        }
    }

    QStringList summary;
    if (generated > 0)
        summary << countText(
            generated, " change order has been generated.", " change orders have been generated.");
    if (refused > 0)
        summary << countText(refused,
            " change order was not created due to the existence of uncommitted change orders.",
            " change orders were not created due to the existence of uncommitted change orders.");
    for (const QString& order : notCommitted)
        summary << QStringLiteral("The change order of order ") + order
                + QStringLiteral(" was created but could not be committed; see the error log.");
    summary_ = summary.join(QLatin1Char('\n'));
    dialogs().information(summary_);
}

// The whole list shares one transaction: a failure at one order also undoes those before it, which
// is why the message names them all.
void AutoChangeOrders::CloseOutUnitRateOrders()
{
    if (UnitRateCloseOutList.isEmpty())
        return;
    try {
        TransactionGuard transaction(database_);
        TtbTable orders(&database_);
        OpenTableOn(orders, "poheader", "ponumber");
        for (const QString& number : UnitRateCloseOutList) {
            if (!orders.Locate(QStringLiteral("ponumber"), number.trimmed(), loCaseInsensitive))
                continue;
            const QString order = text(orders, "ponumber");
            const QString changeOrder
                = CreateAutoChangeOrder(database_, orders, { ChangeOrderDate, false, true, false });
            // Opened after the change order was created, and anew for each order, so the lookup
            // works on a table that includes the new header.
            TtbTable changeOrders(&database_);
            OpenTableOn(changeOrders, "povar", "ponumber;povarno");
            changeOrders.FindKey({ order, changeOrder });
            markCommitted(changeOrders);
            TtbTable lines(&database_);
            OpenTableOn(lines, "podetail", "ponumber;polineno");
            lines.SetRange({ order }, { order });
            QuantitiesOnOrder quantities(database_);
            ApplyChangeRows(lines, ReadChangeRows(database_, order, changeOrder), ChangeCommitKind::CloseOut,
                quantities, [this, &order] { return HighestLineSequence(database_, order); });
            orders.FindKey({ order });
            // The prefix is needed because the loop variable number hides the function of that
            // name. A close-out passes false for done, whatever ApplyChangeRows returned.
            ApplyChangeOrderToOrder(orders, fieldaccess::number(changeOrders, "povaramount"),
                fieldaccess::number(changeOrders, "taxtotal"), false, ChangeCommitKind::CloseOut);
        }
        transaction.Commit();
    } catch (const Exception& failure) {
        const QString what = QStringLiteral("The unit rate orders ")
            + UnitRateCloseOutList.join(QStringLiteral(", ")) + QStringLiteral(" were not closed out");
        ReportFailure(what, failure.message());
        dialogs().error(what + QStringLiteral(":\n") + failure.message());
    }
}

// Marks every line and then the header as complete in one transaction, so that a failure does not
// leave the order half marked. Afterwards GenerateChangeOrders accepts the order, and a close-out
// writes a row for any difference in its lines, not just for over-receipts. An unknown order
// returns before anything is written.
void AutoChangeOrders::MarkOrderComplete(const QString& order)
{
    try {
        TransactionGuard transaction(database_);
        TtbTable orders(&database_);
        OpenTableOn(orders, "poheader", "ponumber");
        if (!orders.Locate(QStringLiteral("ponumber"), order.trimmed(), loCaseInsensitive))
            return;
        TtbTable lines(&database_);
        OpenTableOn(lines, "podetail", "ponumber;polineno");
        lines.SetRange({ text(orders, "ponumber") }, { text(orders, "ponumber") });
        for (lines.First(); !lines.Eof(); lines.Next()) {
            // The edit touches no field of the index being walked (ponumber;polineno), so the line
            // keeps its place and Next goes on from there.
            lines.Edit();
            fieldOf(lines, "completed").SetAsBoolean(true);
            lines.Post();
        }
        orders.Edit();
        fieldOf(orders, "postatus").SetAsInteger(autoOrderComplete);
        orders.Post();
        transaction.Commit();
    } catch (const Exception& failure) {
        const QString what = QStringLiteral("Unit rate order ") + order.trimmed()
            + QStringLiteral(" was not marked complete");
        ReportFailure(what, failure.message());
        dialogs().error(what + QStringLiteral(":\n") + failure.message());
    }
}

}
