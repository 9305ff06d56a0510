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
#include "orders/ChangeOrderRecords.h"
#include "orders/LineHostCodes.h"
#include "orders/OrderRows.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"

namespace {

TField& recordField(const TDataSet& table, const char* name)
{
    return table.FieldByName(QLatin1String(name));
}
double recordNumber(const TDataSet& table, const char* name) { return recordField(table, name).AsFloat(); }

}

int POVarData::NewChangeOrderNumber()
{
    const QString order = OrderNumber();
    TtbTable header(&database_);
    header.SetTableName(QStringLiteral("poheader"));
    header.SetIndexFieldNames(QStringLiteral("ponumber"));
    const TableScope headerScope(header);
    if (!header.FindKey({ order }))
        throw Exception(QStringLiteral("Order not found"));
    // Edit reads the record as stored now, inside the caller's transaction.
    header.Edit();
    int number = std::max(1, recordField(header, "lastvarno").AsInteger());
    {
        TtbTable changeOrders(&database_);
        changeOrders.SetTableName(QStringLiteral("povar"));
        changeOrders.SetIndexFieldNames(QStringLiteral("ponumber;povarno"));
        const TableScope scope(changeOrders);
        while (changeOrders.FindKey({ order, orders::ChangeOrderNumberText(number) }))
            ++number;
    }
    recordField(header, "lastvarno").SetAsInteger(number);
    header.Post();
    poheader.Refresh();
    return number;
}

void POVarData::InitChangeOrder(TDataSet& row)
{
    const int number = recordField(poheader, "lastvarno").AsInteger();
    if (number == 0)
        throw EAbort();
    const auto copy = [&row, this](const char* to, const char* from) {
        recordField(row, to).SetValue(recordField(poheader, from).Value());
    };
    copy("ponumber", "ponumber");
    recordField(row, "povarno").SetAsString(orders::ChangeOrderNumberText(number));
    copy("supplier", "supplier");
    copy("requistionno", "requisitionno");
    copy("stocklocation", "stocklocation");
    copy("deliverydate", "deliverydate");
    copy("approvalID", "approvalID");
    copy("commitID", "commitID");
    recordField(row, "povardate").SetAsDate(QDate::currentDate());
    recordField(row, "postatus").SetAsInteger(orders::ChangeOrderStatus::Pending);
    recordField(row, "status").SetAsInteger(orders::ReportingStatus::Pending);
    recordField(row, "operator").SetAsString(UserID);
    recordField(row, "datestamp").SetValue(QDateTime::currentDateTime());
}

void POVarData::StoreChangeOrderLine()
{
    if (Marks.ChangeSyncOff || !HasChangeOrder())
        return;
    const QVariant lineNo = recordField(podetail, "polineno").Value();
    POVD.Refresh();
    if (POVD.FindKey({ OrderNumber(), ChangeOrderNumber(), lineNo })) {
        POVD.Edit();
    } else {
        POVD.Append();
        recordField(POVD, "ponumber").SetAsString(OrderNumber());
        recordField(POVD, "povarno").SetAsString(ChangeOrderNumber());
        recordField(POVD, "polineno").SetValue(lineNo);
        recordField(POVD, "newpoline").SetAsBoolean(Marks.NewLinePending);
    }
    recordField(POVD, "qtyordered").SetAsFloat(recordNumber(podetail, "qtythistran"));
    recordField(POVD, "unitrate").SetAsFloat(recordNumber(podetail, "thistranunitrate"));
    recordField(POVD, "extendedvalue").SetAsFloat(recordNumber(podetail, "valuethistran"));
    recordField(POVD, "taxgroup").SetValue(recordField(podetail, "taxgroup").Value());
    recordField(POVD, "glaccount").SetValue(recordField(podetail, "glaccount").Value());
    recordField(POVD, "unitofmeasure").SetValue(recordField(podetail, "uomthistran").Value());
    const orders::StockingChange change = orders::ChangeInStockingUnits(recordNumber(podetail, "qtythistran"),
        recordNumber(podetail, "revqtyordered"), recordNumber(podetail, "convfactthistran"),
        recordNumber(podetail, "conversionfactor"));
    recordField(POVD, "convfactor").SetAsFloat(change.convfactor);
    recordField(POVD, "qtyordinsum").SetAsFloat(change.qtyordinsum);
    if (TaxInUse) {
        const std::optional<double> rate = HostTaxGroupRate(recordField(POVD, "taxgroup").AsString());
        recordField(POVD, "taxamount")
            .SetAsFloat(rate ? RoundCurrency(recordNumber(POVD, "extendedvalue") * *rate / 100) : 0.0);
    }
    POVD.Post();
    UpdateChangeOrderTotals();
}

void POVarData::LoadChangeOrderLines()
{
    if (poheader.State() == TDataSetState::dsInsert || !OrderChosen())
        return;
    const FlagScope syncOff(Marks.ChangeSyncOff);
    const FlagScope loading(Marks.LoadingChangeOrder);
    // The grid and the scratch pad follow the lines once, at the end.
    podetail.DisableControls();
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
            rows.insert(recordField(changeRows, "polineno").AsLargeInt(),
                { recordField(changeRows, "extendedvalue").Value(),
                    recordField(changeRows, "qtyordered").Value(),
                    recordField(changeRows, "convfactor").Value(),
                    recordField(changeRows, "unitofmeasure").Value(),
                    recordField(changeRows, "unitrate").Value() });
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
        lineNumbers << recordField(lines, "polineno").AsLargeInt();
    lines.CancelRange();
    const bool committed = ChangeOrderCommitted();
    const bool ownTransaction = !database_.InTransaction();
    std::optional<TransactionGuard> transaction;
    if (ownTransaction)
        transaction.emplace(database_);
    try {
        for (const qint64 lineNo : lineNumbers) {
            if (!lines.FindKey({ order, lineNo }))
                continue;
            lines.Edit();
            const auto row = rows.constFind(lineNo);
            if (row != rows.constEnd()) {
                recordField(lines, "valuethistran").SetValue(row->at(0));
                recordField(lines, "qtythistran").SetValue(row->at(1));
                recordField(lines, "convfactthistran").SetValue(row->at(2));
                recordField(lines, "uomthistran").SetValue(row->at(3));
                recordField(lines, "thistranunitrate").SetValue(row->at(4));
            } else {
                recordField(lines, "valuethistran").SetAsFloat(0);
                recordField(lines, "qtythistran").SetAsFloat(0);
                recordField(lines, "convfactthistran").SetAsFloat(0);
                recordField(lines, "uomthistran").SetValue(recordField(lines, "unitofmeasure").Value());
                const double rate = recordNumber(lines, "unitrate");
                const double revisedQty = recordNumber(lines, "revqtyordered");
                if (rate != 0)
                    recordField(lines, "thistranunitrate").SetAsFloat(RoundCurrency(rate));
                else if (revisedQty != 0)
                    recordField(lines, "thistranunitrate")
                        .SetAsFloat(RoundCurrency(recordNumber(lines, "revextendedvalue") / revisedQty));
            }
            lines.Post();
            const double taxRate = recordNumber(lines, "taxrate");
            const double change = recordNumber(lines, "valuethistran");
            const double revised = recordNumber(lines, "revextendedvalue");
            changeTax += change * taxRate / 100;
            revisedTax += (committed ? revised : revised + change) * taxRate / 100;
        }
        if (transaction)
            transaction->Commit();
    } catch (...) {
        transaction.reset();
        throw;
    }
    Marks.LinePostedSinceScroll = !lineNumbers.isEmpty();
    podetail.Refresh();
    view_.ShowTaxFooters(changeTax, revisedTax);
    podetail.First();
}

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
            amount += recordNumber(rows, "extendedvalue");
            tax += recordNumber(rows, "taxamount");
        }
    }
    POVar.Edit();
    recordField(POVar, "povaramount").SetAsFloat(amount);
    recordField(POVar, "taxtotal").SetAsFloat(RoundCurrency(tax));
    POVar.Post();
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
        for (lines.First(); !lines.Eof(); lines.Next()) {
            const double rate = recordNumber(lines, "taxrate");
            const double change = recordNumber(lines, "valuethistran");
            const double revised = recordNumber(lines, "revextendedvalue");
            changeTax += change * rate / 100;
            revisedTax += (committed ? revised : revised + change) * rate / 100;
        }
    }
    view_.ShowTaxFooters(changeTax, revisedTax);
}

void POVarData::ShowHeaderFooters()
{
    const double amount = HasChangeOrder() ? recordNumber(POVar, "povaramount") : 0;
    const double revised = recordNumber(poheader, "porevisedamt");
    view_.ShowValueFooters(amount, ChangeOrderCommitted() ? revised : revised + amount);
    view_.ShowTotals(amount, HasChangeOrder() ? recordNumber(POVar, "taxtotal") : 0);
}
