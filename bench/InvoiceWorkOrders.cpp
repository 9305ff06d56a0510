/*
 * Builds a small work-order store for the posting benchmarks and keeps its costs in step with
 * hand-written SQL. The store is filled through the table layer once per size, then copied file by
 * file into each benchmark folder. RawWorkOrderCosts prepares its statements up front and works in
 * rounds: Begin opens the transaction and reads the line counter, cost rows are added or removed,
 * and Commit stores the counter and sums the touched work orders again. Settle runs a whole round
 * by itself, while Append needs a Begin before it and a Commit after it.
 */
#include "bench/InvoiceWorkOrders.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>

#include "bench/OrderFolders.h"
#include "bench/ReceiptFolders.h"
#include "host/sample/SampleDictionaryFiles.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"

namespace bench {

namespace {

    QString workOrderFolderBelow(const QString& folder)
    {
        return QDir(folder).filePath(SampleDictionaryFiles::EquipmentMaintenanceFolder);
    }

    // The work-order folder of workOrders work orders, made on first use.
    const QString& workOrderTemplate(int workOrders)
    {
        static QTemporaryDir scratch;
        static std::map<int, QString> folders;
        // operator[] adds an empty string for a size not seen before, which marks a template still
        // to be built. The reference stays valid while other sizes are added, as std::map doesn't
        // move its elements.
        QString& folder = folders[workOrders];
        if (!folder.isEmpty())
            return folder;
        folder = scratch.filePath(QStringLiteral("workorders%1").arg(workOrders));
        QDir().mkpath(folder);
        for (const SampleDictionaryFile& file : SampleDictionaryFiles::files())
            if (file.folderCode == QLatin1String("EM"))
                DatabaseFolder::CreateFile(
                    folder, file.layout, file.layout.name, QFileInfo(file.layout.fileName).fileName());
        TtbDatabase database;
        database.SetDirectory(folder);
        TransactionGuard transaction(database);
        TtbTable control(&database);
        control.SetTableName(QStringLiteral("emctrl"));
        control.Open();
        control.Append();
        control.FieldByName(QStringLiteral("nextwo")).SetAsInteger(workOrders + 1);
        // The line counter starts at 0, so the first cost transaction written is numbered 1.
        control.FieldByName(QStringLiteral("TransLineNo")).SetAsInteger(0);
        control.Post();
        TtbTable orders(&database);
        orders.SetTableName(QStringLiteral("emwork"));
        orders.Open();
        for (int n = 0; n < workOrders; ++n) {
            orders.Append();
            orders.FieldByName(QStringLiteral("wonumber")).SetAsString(workOrderNumber(n));
            orders.FieldByName(QStringLiteral("equipment")).SetAsString(QStringLiteral("TRUCK-%1").arg(n));
            orders.FieldByName(QStringLiteral("equipcostcode")).SetAsString(QStringLiteral("0210"));
            orders.FieldByName(QStringLiteral("wodesc")).SetAsString(QStringLiteral("Brake service"));
            // Status 2 lies below the 3 that RollUp gives a work order with costs, so the first
            // cost changes it visibly.
            orders.FieldByName(QStringLiteral("wostatus")).SetAsInteger(2);
            orders.Post();
        }
        transaction.Commit();
        return folder;
    }

}

// Pads to at least four digits: 7 gives WO-0007, and 12345 gives WO-12345, uncut.
QString workOrderNumber(int n) { return QStringLiteral("WO-%1").arg(n, 4, 10, QLatin1Char('0')); }

void addWorkOrderFolder(const QString& folder, int workOrders)
{
    const QDir source(workOrderTemplate(workOrders));
    const QString target = workOrderFolderBelow(folder);
    QDir().mkpath(target);
    for (const QString& name : source.entryList(QDir::Files))
        QFile::copy(source.filePath(name), QDir(target).filePath(name));
}

// absolutePath comes without a trailing separator, so a single one is added even when folder
// already ended with one.
QString companyFolderOf(const QString& folder) { return QDir(folder).absolutePath() + QLatin1Char('/'); }

// Gives sums and counts rather than rows. The work orders' two dates are only counted where they
// are set, so they compare by presence and not by value.
QString workOrderState(const QString& folder)
{
    db::SqlConnection sql(storeOf(workOrderFolderBelow(folder)), db::SqlConnection::Mode::OpenExisting, 3000);
    return firstRowText(sql,
        QStringLiteral(
            "SELECT (SELECT count(*) || ':' || total(units) || ':' || total(amount) || ':' || "
            "total(TransLineNo) || ':' || max(ifnull(reference, '')) || ':' || max(ifnull(invoiceno, '')) "
            "FROM "
            "%1), (SELECT total(apcost) || ':' || total(ivcost) || ':' || total(totalcost) || ':' || "
            "total(wostatus) || ':' || count(inprogressdate) || ':' || count(lastcostupdate) FROM %2), "
            "(SELECT TransLineNo FROM %3)")
            .arg(tableOf(sql, "emwotran"), tableOf(sql, "emwork"), tableOf(sql, "emctrl")),
        3);
}

// Holds the work-order connection, its statements and the state of the current round. The pointers
// own nothing: lines belongs to the caller's connection, which must outlive this object, and the
// rest to workOrders.
struct RawWorkOrderCosts::Statements {
    explicit Statements(const QString& folder)
        : workOrders(storeOf(workOrderFolderBelow(folder)), db::SqlConnection::Mode::OpenExisting, 3000)
    {
    }
    db::SqlConnection workOrders;
    db::SqlStatement *lines = nullptr, *existing = nullptr, *lineRead = nullptr,
                     *append = nullptr, *remove = nullptr, *status = nullptr, *rollUp = nullptr,
                     *schedule = nullptr, *appendKind = nullptr;
    // The work orders whose costs changed since Begin: each rolled up once,
    // by Commit.
    std::set<QByteArray> appended;
    // What Begin read once for the costs written: the last line number
    // given (stepped in memory, stored once by Commit), today and the time.
    db::SqlStatement* storeLine = nullptr;
    // lastLine moves ahead with each cost written while storedLine keeps the value read, so Commit
    // can tell whether the counter needs storing. today is a Julian day number, time the
    // milliseconds since midnight.
    qint64 lastLine = 0, storedLine = 0, today = 0, time = 0;
};

RawWorkOrderCosts::RawWorkOrderCosts(db::SqlConnection& sql, const QString& folder)
    : statements_(std::make_unique<Statements>(folder))
{
    Statements& s = *statements_;
    db::SqlConnection& em = s.workOrders;
    const auto e = [&em](const char* file) { return tableOf(em, file); };
    s.lines = &sql.cached(QStringLiteral(
        "SELECT invoicelineno, trim(emWOID), ifnull(description, ''), ifnull(ponumber, ''), qtyreceived, "
        "valuereceived FROM %1 WHERE invoiceno = ?2 AND supplier = ?1 AND trim(ifnull(emWOID, '')) <> '' "
        "ORDER BY invoiceno, supplier, _qz_rid")
                              .arg(tableOf(sql, "apintrans")));
    s.existing = &em.cached(
        QStringLiteral("SELECT reference, TransLineNo FROM %1 WHERE invoiceno = ? ORDER BY _qz_rid")
            .arg(e("emwotran")));
    s.lineRead
        = &em.cached(QStringLiteral("SELECT TransLineNo FROM %1 ORDER BY _qz_rid LIMIT 1").arg(e("emctrl")));
    s.storeLine = &em.cached(
        QStringLiteral("UPDATE %1 SET TransLineNo = ?1 WHERE _qz_rid = (SELECT min(_qz_rid) FROM %1)")
            .arg(e("emctrl")));
    s.append = &em.cached(QStringLiteral(
        "INSERT INTO %1 (wonumber, trantype, units, amount, description, reference, ponumber, invoiceno, "
        "opstamp, dtstamp, tmstamp, TransLineNo) VALUES (?1, 1, ?2, ?3, ?4, ?5, ?6, ?7, '', ?8, ?9, ?10)")
                              .arg(e("emwotran")));
    s.appendKind = &em.cached(QStringLiteral(
        "INSERT INTO %1 (wonumber, trantype, units, amount, description, reference, ponumber, invoiceno, "
        "opstamp, dtstamp, tmstamp, TransLineNo) VALUES (?1, ?2, ?3, ?4, ?5, ?6, '', '', '', ?7, ?8, ?9)")
                                  .arg(e("emwotran")));
    s.remove = &em.cached(QStringLiteral("DELETE FROM %1 WHERE TransLineNo = ?").arg(e("emwotran")));
    s.status = &em.cached(
        QStringLiteral("SELECT wostatus FROM %1 WHERE wonumber = ? COLLATE NOCASE").arg(e("emwork")));
    // Sums afresh from the transactions, so running it twice does no harm. total gives 0 where a
    // kind has no rows, so a work order that lost its last transaction gets costs of 0 but keeps
    // its status and dates. A non-zero sum only lifts the status: with 50.00 of costs a 2 becomes
    // 3, while a 4 stays 4.
    s.rollUp = &em.cached(QStringLiteral(
        "UPDATE %1 SET apcost = c.ap, ivcost = c.iv, prcost = c.pr, totalcost = c.ap + c.iv + c.pr, "
        "wostatus = CASE WHEN c.ap + c.iv + c.pr <> 0 AND wostatus < 3 THEN 3 ELSE wostatus END, "
        "inprogressdate = CASE WHEN c.ap + c.iv + c.pr <> 0 THEN c.first ELSE inprogressdate END, "
        "lastcostupdate = CASE WHEN c.ap + c.iv + c.pr <> 0 THEN c.last ELSE lastcostupdate END "
        "FROM (SELECT total(CASE WHEN trantype = 1 THEN amount END) AS ap, total(CASE WHEN trantype = 2 THEN "
        "amount END) AS iv, total(CASE WHEN trantype = 3 THEN amount END) AS pr, min(trandate) AS first, "
        "max(trandate) AS last FROM %2 WHERE wonumber = ?1 COLLATE NOCASE) AS c WHERE wonumber = ?1 COLLATE "
        "NOCASE")
                              .arg(e("emwork"), e("emwotran")));
    // Takes effect only if the work order itself has reached status 3, so it must run after
    // rollUp.
    s.schedule = &em.cached(
        QStringLiteral("UPDATE %1 SET svstatus = 3 WHERE wonumber = ?1 COLLATE NOCASE AND "
                       "svstatus < 3 AND EXISTS (SELECT 1 FROM %2 WHERE wonumber = ?1 COLLATE NOCASE AND "
                       "wostatus >= 3)")
            .arg(e("emsvcsch"), e("emwork")));
}

RawWorkOrderCosts::~RawWorkOrderCosts() = default;

void RawWorkOrderCosts::RollUp(const QByteArray& workOrder)
{
    Statements& s = *statements_;
    qint64 before = 0;
    {
        db::StatementScope status(*s.status);
        status->bindText(1, workOrder);
        // A number without a row in emwork stops here: its transactions stay, but there is no
        // record to sum them into.
        if (!status->step())
            return;
        // Read before the update, which may raise it; afterwards a status just raised to 3
        // couldn't be told from one that was 3 already.
        before = status->columnInt(0);
    }
    db::StatementScope rollUp(*s.rollUp);
    rollUp->bindText(1, workOrder);
    rollUp->step();
    // The work order's service-schedule entry follows a status raised to 3.
    if (before < 3) {
        db::StatementScope schedule(*s.schedule);
        schedule->bindText(1, workOrder);
        schedule->step();
    }
}

// Writes only the difference between the invoice's lines and the stored costs, so settling a
// posted invoice again adds nothing. It must not be called between Begin and Commit, as SQLite
// refuses a BEGIN inside a transaction.
void RawWorkOrderCosts::Settle(const QByteArray& vendor, const QByteArray& invoice, bool posted)
{
    Statements& s = *statements_;
    // Cost rows hold at most 12 bytes of the invoice number, so lookup and insert both use the
    // short form: INV-2026-000123 is held as INV-2026-000. The invoice's own lines are read with
    // the full number.
    const QByteArray held = invoice.left(12);
    Begin();
    std::map<QByteArray, std::vector<qint64>> existing;
    {
        db::StatementScope read(*s.existing);
        read->bindText(1, held);
        while (read->step()) {
            int bytes = 0;
            const char* text = read->columnText(0, &bytes);
            existing[QByteArray(text, bytes)].push_back(read->columnInt(1));
        }
    }
    const QByteArray today = QByteArray::number(s.today);
    db::StatementScope lines(*s.lines);
    lines->bindText(1, vendor);
    lines->bindText(2, invoice);
    while (lines->step()) {
        int bytes = 0;
        const char* text = lines->columnText(1, &bytes);
        const QByteArray workOrder(text, bytes);
        const QByteArray reference = QByteArray::number(lines->columnInt(0));
        std::vector<qint64> kept = existing[reference];
        if (posted && kept.empty()) {
            db::StatementScope append(*s.append);
            append->bindText(1, workOrder);
            append->bindDouble(2, lines->columnDouble(4));
            append->bindDouble(3, lines->columnDouble(5));
            text = lines->columnText(2, &bytes);
            append->bindText(4, QByteArray(text, bytes).left(30));
            append->bindText(5, reference);
            text = lines->columnText(3, &bytes);
            append->bindText(6, QByteArray(text, bytes));
            append->bindText(7, held);
            append->bindText(8, today);
            append->bindInt(9, s.time);
            // Incremented first: with the counter at 41 this row is numbered 42, and 42 is what
            // Commit stores if no more follow.
            append->bindInt(10, ++s.lastLine);
            append->step();
            s.appended.insert(workOrder);
            continue;
        }
        // A posted line keeps its first transaction and loses the rest: of 5 and 9, 5 stays and 9
        // is deleted. An unposted line keeps none.
        if (posted)
            kept.erase(kept.begin());
        for (const qint64 number : kept) {
            db::StatementScope remove(*s.remove);
            remove->bindInt(1, number);
            remove->step();
            s.appended.insert(workOrder);
        }
    }
    Commit();
}

void RawWorkOrderCosts::Begin()
{
    Statements& s = *statements_;
    // IMMEDIATE takes the write lock at once, so no other connection can move the counter between
    // the read below and the store in Commit.
    s.workOrders.exec(QStringLiteral("BEGIN IMMEDIATE"));
    {
        db::StatementScope read(*s.lineRead);
        read->step();
        s.lastLine = s.storedLine = read->columnInt(0);
    }
    s.today = QDate::currentDate().toJulianDay();
    s.time = QTime::currentTime().msecsSinceStartOfDay();
}

void RawWorkOrderCosts::Append(const QByteArray& workOrder, int kind, double units, double amount,
    const QByteArray& description, const QByteArray& reference)
{
    Statements& s = *statements_;
    db::StatementScope append(*s.appendKind);
    append->bindText(1, workOrder);
    append->bindInt(2, kind);
    append->bindDouble(3, units);
    append->bindDouble(4, amount);
    append->bindText(5, description.left(30));
    append->bindText(6, reference);
    append->bindInt(7, s.today);
    append->bindInt(8, s.time);
    append->bindInt(9, ++s.lastLine);
    append->step();
    s.appended.insert(workOrder);
}

void RawWorkOrderCosts::Commit()
{
    Statements& s = *statements_;
    if (s.lastLine != s.storedLine) {
        db::StatementScope store(*s.storeLine);
        store->bindInt(1, s.lastLine);
        store->step();
    }
    // The exchange empties the set for the next round while the loop walks the old contents. The
    // sums run before COMMIT, so costs and transactions are stored together.
    for (const QByteArray& workOrder : std::exchange(s.appended, {}))
        RollUp(workOrder);
    s.workOrders.exec(QStringLiteral("COMMIT"));
}

}
