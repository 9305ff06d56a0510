/*
 * Moves tax that is not yet split into the actual-tax column of receipt and invoice lines. The two
 * public steps differ only in tables, join and column names and share TakeTaxAsActual, which first
 * reads the lines to change and then writes them. The caller owns the transaction and gets one
 * headerWalked call per header, so HeaderCount is the total to measure those calls against.
 */
#include "maintenance/Uspdm.h"

#include <vector>

#include "platform/db/Dictionary.h"
#include "platform/db/Sqlite.h"

Tspdm::Tspdm(TtbDatabase& database)
    : RECHEADER(FindStoreTable(database, QStringLiteral("RECHEADER")))
    , RECTRANS(FindStoreTable(database, QStringLiteral("RECTRANS")))
    , APINHEAD(FindStoreTable(database, QStringLiteral("APINHEAD")))
    , APINTRANS(FindStoreTable(database, QStringLiteral("APINTRANS")))
    , RECTAX(FindStoreTable(database, QStringLiteral("RECTAX")))
    , INVTAX(FindStoreTable(database, QStringLiteral("INVTAX")))
{
}

// With 120 receipts and 80 invoices this gives 200, the number of headerWalked calls both steps
// make together.
qint64 Tspdm::HeaderCount()
{
    qint64 rows = 0;
    for (const StoreTable* headers : { &RECHEADER, &APINHEAD }) {
        db::StatementScope count(
            headers->sql().cached(QStringLiteral("SELECT count(*) FROM ") + headers->table));
        count->step();
        rows += count->columnInt(0);
    }
    return rows;
}

void Tspdm::TakeReceiptTaxAsActual(const std::function<void()>& headerWalked)
{
    TakeTaxAsActual(RECHEADER, RECTRANS, QStringLiteral("l.recnumber = h.recnumber COLLATE NOCASE"),
        QStringLiteral("taxamount"), QStringLiteral("taxamountAC"), QStringLiteral("taxamountLB"),
        headerWalked);
}

// Two suppliers may use the same invoice number, so the link needs the supplier as well.
void Tspdm::TakeInvoiceTaxAsActual(const std::function<void()>& headerWalked)
{
    TakeTaxAsActual(APINHEAD, APINTRANS,
        QStringLiteral("l.invoiceno = h.invoiceno COLLATE NOCASE AND l.supplier = h.supplier COLLATE NOCASE"),
        QStringLiteral("tax"), QStringLiteral("taxAC"), QStringLiteral("taxLB"), headerWalked);
}

// headerLink and the column names are put into the SQL text as they are, so they must be fixed
// names from the code. The link has to use the aliases h for the header and l for the line.
void Tspdm::TakeTaxAsActual(const StoreTable& headers, const StoreTable& lines, const QString& headerLink,
    const QString& tax, const QString& actual, const QString& liability,
    const std::function<void()>& headerWalked)
{
    struct Split {
        qint64 recordId;
        double tax;
    };
    // Collected first and written later, so that the query is not still walking the lines table
    // while its rows change; the block below ends the walk.
    std::vector<Split> unsplit;
    {
        // Lines of each header in the header's order; a header without such
        // lines still counts as walked.
        db::StatementScope walk(
            headers.sql().cached(QStringLiteral(
                "SELECT h.%1, l.%1, l.%4 FROM %2 h LEFT JOIN %3 l ON %5 AND l.%4 <> 0 AND l.%6 + l.%7 = 0"
                " ORDER BY h.%1, l.%1")
                                     .arg(QLatin1String(db::kRecordIdColumn), headers.table, lines.table, tax,
                                         headerLink, actual, liability)));
        // Matches no record id, so the first row counts as a new header. Rows (7, 3), (7, 4), (9,
        // null) give two calls, for headers 7 and 9, and two lines to change, 3 and 4.
        qint64 header = -1;
        while (walk->step()) {
            if (walk->columnInt(0) != header) {
                header = walk->columnInt(0);
                if (headerWalked)
                    headerWalked();
            }
            // The line id is null where the LEFT JOIN found no line to change for the header.
            if (!walk->column(1).isNull())
                unsplit.push_back({ walk->columnInt(1), walk->columnDouble(2) });
        }
    }
    if (unsplit.empty())
        return;
    db::SqlStatement& update
        = lines.sql().cached(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ?")
                                 .arg(lines.table, actual, liability, QLatin1String(db::kRecordIdColumn)));
    for (const Split& split : unsplit) {
        lines.beginWrite();
        db::StatementScope scope(update);
        // A line with tax 12.50 and a split of 0 + 0 becomes 12.50 + 0. Its split no longer adds
        // up to 0, so a repeated run passes it over.
        scope->bind(1, lines.stored(actual, split.tax));
        scope->bind(2, lines.stored(liability, 0.0));
        scope->bindInt(3, split.recordId);
        scope->step();
    }
    lines.endWrite();
}
