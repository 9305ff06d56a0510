// The change-order records: the number and header of a new change order, the
// row a stored line keeps in step with its working fields, the working fields
// a shown change order writes into the order's lines, and the totals.

#include "orders/POVarData.h"

#include <QDate>
#include <QDateTime>

#include "data/FolderSettings.h"
#include "data/Money.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "orders/ChangeOrderNumbering.h"
#include "orders/ChangeOrderRecords.h"
#include "orders/LineHostCodes.h"
#include "orders/OrderRows.h"
#include "platform/core/ScopedFlag.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Database.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;

}

// Looks the order up through its own cursor on poheader, so the window's header keeps its place
// while the number is drawn. An order that isn't stored raises an exception before any number is
// drawn.
int POVarData::NewChangeOrderNumber()
{
    const QString order = OrderNumber();
    TtbTable header(&database_);
    header.SetTableName(QStringLiteral("poheader"));
    header.SetIndexFieldNames(QStringLiteral("ponumber"));
    const TableScope headerScope(header);
    if (!header.FindKey({ order }))
        throw Exception(QStringLiteral("Order not found"));
    TtbTable changeOrders(&database_);
    changeOrders.SetTableName(QStringLiteral("povar"));
    changeOrders.SetIndexFieldNames(QStringLiteral("ponumber;povarno"));
    const TableScope scope(changeOrders);
    const QString number
        = orders::DrawChangeOrderNumber(header, changeOrders, orders::ChangeOrderNumberStart::LastNumber);
    // InitChangeOrder takes the number from lastvarno in this dataset, so the header has to be
    // reread before a new row is filled in.
    poheader.Refresh();
    return orders::ChangeOrderNumberValue(number);
}

// Fills a new change order row from the current poheader record and posts nothing itself. The
// number comes from lastvarno, so NewChangeOrderNumber has to have run and refreshed the header
// first.
void POVarData::InitChangeOrder(TDataSet& row)
{
    const int number = fieldOf(poheader, "lastvarno").AsInteger();
    // A zero lastvarno means there is no number to give, so the fill stops before any field of the
    // row is touched.
    if (number == 0)
        throw EAbort();
    // Takes the target name first and the source name second, because the two can differ, as with
    // requistionno and requisitionno below.
    const auto copy = [&row, this](const char* to, const char* from) {
        fieldOf(row, to).SetValue(fieldOf(poheader, from).Value());
    };
    copy("ponumber", "ponumber");
    fieldOf(row, "povarno").SetAsString(orders::ChangeOrderNumberText(number));
    copy("supplier", "supplier");
    copy("requistionno", "requisitionno");
    copy("stocklocation", "stocklocation");
    copy("deliverydate", "deliverydate");
    copy("approvalID", "approvalID");
    copy("commitID", "commitID");
    fieldOf(row, "povardate").SetAsDate(QDate::currentDate());
    fieldOf(row, "postatus").SetAsInteger(orders::ChangeOrderStatus::Pending);
    fieldOf(row, "status").SetAsInteger(orders::ReportingStatus::Pending);
    fieldOf(row, "operator").SetAsString(UserID);
    fieldOf(row, "datestamp").SetValue(QDateTime::currentDateTime());
}

// Writes the working fields of the current podetail line into its povardet row, then has the
// totals summed again. It does nothing without a change order, or while ChangeSyncOff is set, as
// it is during LoadChangeOrderLines.
void POVarData::StoreChangeOrderLine()
{
    if (Marks.ChangeSyncOff || !HasChangeOrder())
        return;
    const QVariant lineNo = fieldOf(podetail, "polineno").Value();
    POVD.Refresh();
    // Order, change order and line number together identify the row. Looking for it before
    // appending keeps one row per line however often the line is stored.
    if (POVD.FindKey({ OrderNumber(), ChangeOrderNumber(), lineNo })) {
        POVD.Edit();
    } else {
        POVD.Append();
        fieldOf(POVD, "ponumber").SetAsString(OrderNumber());
        fieldOf(POVD, "povarno").SetAsString(ChangeOrderNumber());
        fieldOf(POVD, "polineno").SetValue(lineNo);
        // Set only when the row is created, so later edits of the same line leave the flag as it
        // was first stored.
        fieldOf(POVD, "newpoline").SetAsBoolean(Marks.NewLinePending);
    }
    fieldOf(POVD, "qtyordered").SetAsFloat(number(podetail, "qtythistran"));
    fieldOf(POVD, "unitrate").SetAsFloat(number(podetail, "thistranunitrate"));
    fieldOf(POVD, "extendedvalue").SetAsFloat(number(podetail, "valuethistran"));
    fieldOf(POVD, "taxgroup").SetValue(fieldOf(podetail, "taxgroup").Value());
    fieldOf(POVD, "glaccount").SetValue(fieldOf(podetail, "glaccount").Value());
    fieldOf(POVD, "unitofmeasure").SetValue(fieldOf(podetail, "uomthistran").Value());
    // Both stored stocking values come from this one result, so convfactor and qtyordinsum stay
    // consistent with each other.
    const orders::StockingChange change
        = orders::ChangeInStockingUnits(number(podetail, "qtythistran"), number(podetail, "revqtyordered"),
            number(podetail, "convfactthistran"), number(podetail, "conversionfactor"));
    fieldOf(POVD, "convfactor").SetAsFloat(change.convfactor);
    fieldOf(POVD, "qtyordinsum").SetAsFloat(change.qtyordinsum);
    if (TaxInUse()) {
        // The rate is a percentage looked up by the tax group written just above, so that write
        // must come first. A value of 250.00 at a rate of 8 stores 20.00, and a group without a
        // rate stores 0. With tax not in use, taxamount isn't written.
        const std::optional<double> rate = HostTaxGroupRate(fieldOf(POVD, "taxgroup").AsString());
        fieldOf(POVD, "taxamount")
            .SetAsFloat(rate ? RoundCurrency(number(POVD, "extendedvalue") * *rate / 100) : 0.0);
    }
    // UpdateChangeOrderTotals reads povardet through a separate cursor, so the row must be posted
    // before the sums are taken.
    POVD.Post();
    UpdateChangeOrderTotals();
}

// Copies the shown change order into the working fields of all the order's lines. It reads the
// povardet rows into a hash keyed by line number, rewrites podetail through a second cursor, and
// adds up the tax for the footers on the way. Lines the change order doesn't touch are reset, so
// nothing stays behind from the one shown before.
void POVarData::LoadChangeOrderLines()
{
    if (poheader.State() == TDataSetState::dsInsert || !OrderChosen())
        return;
    // The two flags make StoreChangeOrderLine and UpdateChangeOrderTotals return at once, so
    // loading a change order cannot write back into it or sum it again halfway.
    const ScopedFlag syncOff(Marks.ChangeSyncOff);
    const ScopedFlag loading(Marks.LoadingChangeOrder);
    // The grid and the scratch pad follow the lines once, at the end.
    podetail.DisableControls();
    // Declared after both flags, so it is destroyed before them: the controls come back while the
    // flags are still set, also when an exception leaves the method.
    const auto thaw = qScopeGuard([this] { podetail.EnableControls(); });
    const QString order = OrderNumber();
    const QString changeOrder = ChangeOrderNumber();
    double changeTax = 0;
    double revisedTax = 0;
    // The rows of the change order, read once.
    QHash<qint64, QVariantList> rows;
    {
        TtbTable changeRows(&database_);
        changeRows.SetTableName(QStringLiteral("povardet"));
        changeRows.SetIndexFieldNames(QStringLiteral("ponumber;povarno;polineno"));
        const TableScope scope(changeRows);
        changeRows.SetRange({ order, changeOrder }, { order, changeOrder });
        for (changeRows.First(); !changeRows.Eof(); changeRows.Next())
            rows.insert(fieldOf(changeRows, "polineno").AsLargeInt(),
                { fieldOf(changeRows, "extendedvalue").Value(), fieldOf(changeRows, "qtyordered").Value(),
                    fieldOf(changeRows, "convfactor").Value(), fieldOf(changeRows, "unitofmeasure").Value(),
                    fieldOf(changeRows, "unitrate").Value() });
    }
    // The lines are rewritten through a cursor of their own, each found by
    // its key: the window's lines are read again once, at the end.
    TtbTable lines(&database_);
    lines.SetTableName(QStringLiteral("podetail"));
    lines.SetIndexFieldNames(QStringLiteral("ponumber;polineno"));
    const TableScope linesScope(lines);
    QList<qint64> lineNumbers;
    lines.SetRange({ order }, { order });
    for (lines.First(); !lines.Eof(); lines.Next())
        lineNumbers << fieldOf(lines, "polineno").AsLargeInt();
    // The line numbers are collected before any edit, so the walk doesn't depend on rows that are
    // being rewritten. With the range lifted, each line is then found by its full key.
    lines.CancelRange();
    const bool committed = ChangeOrderCommitted();
    // If the caller already has a transaction open, the guard stays empty and committing or
    // rolling back is left to that caller.
    const bool ownTransaction = !database_.InTransaction();
    std::optional<TransactionGuard> transaction;
    if (ownTransaction)
        transaction.emplace(database_);
    try {
        for (const qint64 lineNo : lineNumbers) {
            // A line that has disappeared since the numbers were collected is skipped.
            if (!lines.FindKey({ order, lineNo }))
                continue;
            lines.Edit();
            const auto row = rows.constFind(lineNo);
            if (row != rows.constEnd()) {
                // The positions 0 to 4 follow the order in which the hash was filled: value,
                // quantity, conversion factor, unit, rate. A change to one list must be made in
                // the other.
                fieldOf(lines, "valuethistran").SetValue(row->at(0));
                fieldOf(lines, "qtythistran").SetValue(row->at(1));
                fieldOf(lines, "convfactthistran").SetValue(row->at(2));
                fieldOf(lines, "uomthistran").SetValue(row->at(3));
                fieldOf(lines, "thistranunitrate").SetValue(row->at(4));
            } else {
                fieldOf(lines, "valuethistran").SetAsFloat(0);
                fieldOf(lines, "qtythistran").SetAsFloat(0);
                fieldOf(lines, "convfactthistran").SetAsFloat(0);
                fieldOf(lines, "uomthistran").SetValue(fieldOf(lines, "unitofmeasure").Value());
                // An untouched line offers its own unit rate, rounded. Without one, the rate is
                // worked out from the revised figures: a revised value of 500 over a quantity of 8
                // gives 62.50. The test for a zero quantity prevents a division by zero.
                const double rate = number(lines, "unitrate");
                const double revisedQty = number(lines, "revqtyordered");
                if (rate != 0)
                    fieldOf(lines, "thistranunitrate").SetAsFloat(RoundCurrency(rate));
                else if (revisedQty != 0)
                    fieldOf(lines, "thistranunitrate")
                        .SetAsFloat(RoundCurrency(number(lines, "revextendedvalue") / revisedQty));
            }
            lines.Post();
            const double taxRate = number(lines, "taxrate");
            const double change = number(lines, "valuethistran");
            const double revised = number(lines, "revextendedvalue");
            changeTax += change * taxRate / 100;
            // A committed change order counts as already included in revextendedvalue, so its
            // change isn't added again. With a revised value of 1000, a change of 200 and a tax
            // rate of 5, changeTax grows by 10 and revisedTax by 60 while pending, or by 50 once
            // committed.
            revisedTax += (committed ? revised : revised + change) * taxRate / 100;
        }
        if (transaction)
            transaction->Commit();
    } catch (...) {
        transaction.reset();
        throw;
    }
    // The lines were posted through the other cursor and not through podetail, so the mark is set
    // here by hand.
    Marks.LinePostedSinceScroll = !lineNumbers.isEmpty();
    podetail.Refresh();
    view_.ShowTaxFooters(changeTax, revisedTax);
    podetail.First();
}

// Sums the povardet rows into the povar record, then refreshes both sets of footers. It reads
// stored rows only, so an edit counts once it has been posted.
void POVarData::UpdateChangeOrderTotals()
{
    if (Marks.LoadingChangeOrder || !HasChangeOrder())
        return;
    const QString order = OrderNumber();
    const QString changeOrder = ChangeOrderNumber();
    double amount = 0;
    double tax = 0;
    {
        TtbTable rows(&database_);
        rows.SetTableName(QStringLiteral("povardet"));
        rows.SetIndexFieldNames(QStringLiteral("ponumber;povarno;polineno"));
        const TableScope scope(rows);
        rows.SetRange({ order, changeOrder }, { order, changeOrder });
        for (rows.First(); !rows.Eof(); rows.Next()) {
            amount += number(rows, "extendedvalue");
            tax += number(rows, "taxamount");
        }
    }
    POVar.Edit();
    fieldOf(POVar, "povaramount").SetAsFloat(amount);
    // The line taxes were rounded when stored; rounding the sum once more removes the small
    // residue of adding floating-point numbers.
    fieldOf(POVar, "taxtotal").SetAsFloat(RoundCurrency(tax));
    POVar.Post();
    // Reads povaramount and taxtotal back from POVar, so it has to follow the Post.
    ShowHeaderFooters();
    const bool committed = ChangeOrderCommitted();
    double changeTax = 0;
    double revisedTax = 0;
    {
        TtbTable lines(&database_);
        lines.SetTableName(QStringLiteral("podetail"));
        lines.SetIndexFieldNames(QStringLiteral("ponumber;polineno"));
        const TableScope scope(lines);
        lines.SetRange({ order }, { order });
        // The footer taxes are computed from every line of the order at its own taxrate, not from
        // the stored taxamount, and follow the same committed rule as LoadChangeOrderLines.
        for (lines.First(); !lines.Eof(); lines.Next()) {
            const double rate = number(lines, "taxrate");
            const double change = number(lines, "valuethistran");
            const double revised = number(lines, "revextendedvalue");
            changeTax += change * rate / 100;
            revisedTax += (committed ? revised : revised + change) * rate / 100;
        }
    }
    view_.ShowTaxFooters(changeTax, revisedTax);
}

// Shows zero amounts when there is no change order. The revised order value includes a pending
// change on top: 1000 revised with a change of 200 shows 1200, while a committed change leaves
// porevisedamt as it is.
void POVarData::ShowHeaderFooters()
{
    const double amount = HasChangeOrder() ? number(POVar, "povaramount") : 0;
    const double revised = number(poheader, "porevisedamt");
    view_.ShowValueFooters(amount, ChangeOrderCommitted() ? revised : revised + amount);
    view_.ShowTotals(amount, HasChangeOrder() ? number(POVar, "taxtotal") : 0);
}
