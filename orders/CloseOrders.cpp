#include "orders/CloseOrders.h"

#include <optional>

#include "data/Money.h"
#include "data/TableScope.h"
#include "orders/AutoChangeOrders.h"
#include "orders/ChangeOrderRecords.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/settings/Registry.h"

namespace orders {

namespace {

    using fieldaccess::fieldOf;
    using fieldaccess::number;

    constexpr int closedOrderStatus = 5;
    const QString autoSelectKey = QStringLiteral("\\Software\\Quorvel\\POClose");
    const QString autoSelectValue = QStringLiteral("AutoCO");

    // The value the order still awaits: revised less received, over its lines.
    double closeUnreceivedBalance(TtbTable& lines, const QString& order)
    {
        lines.SetRange({ order }, { order }); // on the first line
        double balance = 0;
        for (; !lines.Eof(); lines.Next())
            balance += number(lines, "revextendedvalue") - number(lines, "valuereceived");
        return RoundCurrency(balance);
    }

    // The change order of one order, created and committed; false when the
    // balance is too small for one. The balance is read inside the
    // transaction, so that the lines read for it serve the change order too.
    bool generateClosingChangeOrder(
        ChangeOrderTables& tables, const QString& order, double mincovalue, const QDate& today)
    {
        TransactionGuard transaction(tables.database);
        const double balance = closeUnreceivedBalance(tables.lines, order);
        if (balance == 0 || (balance < mincovalue && balance > -mincovalue)) {
            transaction.Commit(); // nothing written
            return false;
        }
        if (!tables.orders.FindKey({ order }))
            throw Exception(QStringLiteral("Order ") + order.trimmed() + QStringLiteral(" is missing."));
        CreateCommittedChangeOrder(tables, { today, true, false, true }, ChangeCommitKind::Close);
        transaction.Commit();
        return true;
    }

    // The tables of a run: those of the change orders, and the lines again
    // without a range, for looking for an open line of an order.
    struct CloseRunTables {
        explicit CloseRunTables(TtbDatabase& database)
            : change(database)
            , allLines(&database)
        {
            OpenTableOn(allLines, "podetail", "ponumber;polineno");
        }
        ChangeOrderTables change;
        TtbTable allLines;
    };

    // changed: the order has just had its closing change order, which
    // completed every line it changed, so that most often no line is open:
    // an open line is looked for first, which reads none of the wide lines
    // when there is none.
    void closeOneOrder(CloseRunTables& tables, const QString& order, bool changed)
    {
        TransactionGuard transaction(tables.change.database);
        TtbTable& orders = tables.change.orders;
        if (!orders.FindKey({ order }))
            throw Exception(QStringLiteral("Order ") + order.trimmed() + QStringLiteral(" is missing."));
        orders.Edit();
        fieldOf(orders, "postatus").SetAsInteger(closedOrderStatus);
        orders.Post();
        // Without regard to case, so that it finds at least every line the
        // walk below would reach.
        if (changed
            && !tables.allLines.Locate(
                QStringLiteral("ponumber;completed"), QVariantList { order, false }, loCaseInsensitive)) {
            transaction.Commit();
            return;
        }
        TtbTable& lines = tables.change.lines;
        lines.SetRange({ order }, { order }); // on the first line
        for (; !lines.Eof(); lines.Next()) {
            if (fieldOf(lines, "completed").AsBoolean())
                continue;
            lines.Edit();
            fieldOf(lines, "completed").SetAsBoolean(true);
            lines.Post();
        }
        transaction.Commit();
    }

    template <typename Step> void runCloseStep(CloseRow& row, Step step)
    {
        try {
            if (step())
                row.processed = CloseProcessed::Done;
        } catch (const Exception& failure) {
            row.processed = CloseProcessed::Failed;
            row.failure = failure.message();
        }
    }

}

QString CloseListFilter() { return QStringLiteral("postatus = 2 or postatus = 3 or postatus = 4"); }

const QStringList& CloseListFields()
{
    static const QStringList fields { QStringLiteral("ponumber"), QStringLiteral("postatus"),
        QStringLiteral("supplier"), QStringLiteral("supname"), QStringLiteral("podesc"),
        QStringLiteral("requisitionno"), QStringLiteral("job"), QStringLiteral("poorigamount"),
        QStringLiteral("porevisedamt"), QStringLiteral("poreceivedamount"), QStringLiteral("blanketamt"),
        QStringLiteral("blanketamtused"), QStringLiteral("committed"), QStringLiteral("potype"),
        QStringLiteral("voided"), QStringLiteral("lastvarno") };
    return fields;
}

bool HasPendingChangeOrder(TtbDatabase& database, const QString& order, int lastvarno)
{
    if (lastvarno == 0)
        return false;
    TtbTable changeOrders(&database);
    changeOrders.SetReadOnly(true);
    OpenTableOn(changeOrders, "povar", "ponumber;povarno");
    changeOrders.SetRange({ order }, { order });
    for (changeOrders.First(); !changeOrders.Eof(); changeOrders.Next())
        if (fieldOf(changeOrders, "postatus").AsInteger() != ChangeOrderStatus::Committed
            && !fieldOf(changeOrders, "committed").AsBoolean())
            return true;
    return false;
}

CloseMarks SetCloseMark(CloseMarks marks, bool on, bool autoSelect)
{
    marks.close = on;
    if (autoSelect)
        marks.autoCO = on;
    return marks;
}

CloseMarks SetAutoCOMark(CloseMarks marks, bool on, bool autoSelect)
{
    marks.autoCO = on;
    if (autoSelect && on)
        marks.close = true;
    return marks;
}

bool AutoSelectSetting()
{
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(autoSelectKey) || !registry.ValueExists(autoSelectValue))
        return true;
    return registry.ReadString(autoSelectValue) != QLatin1String("False");
}

void SaveAutoSelectSetting(bool on)
{
    TRegistry registry;
    registry.OpenKey(autoSelectKey, true);
    registry.WriteString(autoSelectValue, on ? QStringLiteral("True") : QStringLiteral("False"));
}

CloseRunCounts RunCloseOrders(
    TtbDatabase& database, std::vector<CloseRow>& rows, double mincovalue, const QDate& today)
{
    CloseRunCounts counts;
    // Opened at the first order that needs them and kept for the rest, as
    // opening reads a batch; a failed order drops them, as its rollback
    // leaves them stale.
    std::optional<CloseRunTables> tables;
    const auto opened = [&]() -> CloseRunTables& {
        if (!tables)
            tables.emplace(database);
        return *tables;
    };
    for (CloseRow& row : rows) {
        if (!row.marks.autoCO)
            continue;
        runCloseStep(row, [&] { return generateClosingChangeOrder(opened().change, row.order, mincovalue, today); });
        if (row.processed == CloseProcessed::Done)
            ++counts.generated;
        else if (row.processed == CloseProcessed::Failed)
            tables.reset();
    }
    for (CloseRow& row : rows) {
        if (!row.marks.close || row.processed == CloseProcessed::Failed)
            continue;
        const bool changed = row.processed == CloseProcessed::Done;
        runCloseStep(row, [&] {
            closeOneOrder(opened(), row.order, changed);
            return true;
        });
        if (row.processed == CloseProcessed::Done)
            ++counts.closed;
        else if (row.processed == CloseProcessed::Failed)
            tables.reset();
    }
    return counts;
}

QString CloseRunMessage(const CloseRunCounts& counts)
{
    QString message = QString::number(counts.closed) + QStringLiteral(" Orders were closed. ");
    if (counts.generated == 1)
        message += QStringLiteral("1 change order has been generated.");
    else if (counts.generated > 1)
        message += QString::number(counts.generated) + QStringLiteral(" change orders have been generated.");
    return message;
}

}
