#include "bench/ReceiptStockRaw.h"

#include <benchmark/benchmark.h>

#include <map>

#include "bench/ReceiptFolders.h"
#include "platform/db/Sqlite.h"

namespace bench {

bool SameEndState(benchmark::State& state, int size, const QString& reached)
{
    static std::map<int, QString> expected;
    const auto [kept, first] = expected.emplace(size, reached);
    if (first || kept->second == reached)
        return true;
    qWarning("expected %s\nreached  %s", qPrintable(kept->second), qPrintable(reached));
    state.SkipWithError("the two sides end in different states");
    return false;
}

RawStockStep::RawStockStep(db::SqlConnection& sql)
    : sql_(sql)
{
    const auto t = [&sql](const char* file) { return tableOf(sql, file); };
    item_ = &sql.cached(QStringLiteral(
        "UPDATE %1 SET lastreceiveddate = ?, mostrecentcost = ?, quantityonorder = quantityonorder "
        "- ?, quantityonhand = quantityonhand + ?, valueonhand = valueonhand + ? WHERE itemcode = ? "
        "COLLATE NOCASE")
                            .arg(t("itmmastr")));
    vendorItem_ = &sql.cached(
        QStringLiteral("UPDATE %1 SET mostrecentprice = ? WHERE itemcode = ? COLLATE NOCASE AND supplier = ? "
                       "COLLATE NOCASE")
            .arg(t("icsuppitms")));
    vendorItemInsert_
        = &sql.cached(QStringLiteral("INSERT INTO %1 (itemcode, supplier, mostrecentprice) VALUES (?, ?, ?)")
                          .arg(t("icsuppitms")));
    location_ = &sql.cached(QStringLiteral(
        "UPDATE %1 SET lastreceiveddate = ?, qtyonhand = qtyonhand + ?, valueonhand = valueonhand + "
        "?, qtyonorder = qtyonorder - ? WHERE itemcode = ? COLLATE NOCASE AND location = ? "
        "COLLATE NOCASE")
                                .arg(t("itemlocs")));
    locationInsert_ = &sql.cached(QStringLiteral(
        "INSERT INTO %1 (itemcode, location, lastreceiveddate, qtyonhand, valueonhand) VALUES (?, "
        "?, ?, ?, ?)")
                                      .arg(t("itemlocs")));
    stockTran_ = &sql.cached(QStringLiteral(
        "INSERT INTO %1 (counter, referenceno, vendor, date, accountingdate, datestamp, transactiontype, "
        "invoiceno, itemcode, quantity, cost, description, debitac, location, porderno, kqupdate, kqpostseq) "
        "VALUES ((SELECT ifnull(max(counter), 0) + 1 FROM %1), ?1, ?2, ?3, ?3, ?12, 1, ?4, ?5, ?6, ?7, ?8, "
        "?9, "
        "?10, ?11, 'T', 0)")
                                 .arg(t("ictrans")));
    counterRead_ = &sql.cached(QStringLiteral("SELECT max(counter) FROM %1").arg(t("ictrans")));
    costSequence_ = &sql.cached(QStringLiteral("UPDATE %1 SET iccostseq = iccostseq + 1").arg(t("control")));
    costSequenceRead_ = &sql.cached(QStringLiteral("SELECT iccostseq FROM %1").arg(t("control")));
    layer_ = &sql.cached(QStringLiteral(
        "INSERT INTO %1 (itemcode, location, trantype, trandate, id, origqty, currqty, origvalue, "
        "currvalue, ictranid) VALUES (?1, ?2, 1, ?3, ?4, ?5, ?5, ?6, ?6, ?7)")
                             .arg(t("icvtrans")));
}

qint64 RawStockStep::Post(const RawStockLine& line, const RawStockOrigin& origin)
{
    const double offOrder = origin.offOrder ? line.units : 0;
    {
        db::StatementScope update(*item_);
        update->bindText(1, line.date);
        update->bindDouble(2, line.unitCost);
        update->bindDouble(3, offOrder);
        update->bindDouble(4, line.units);
        update->bindDouble(5, line.value);
        update->bindText(6, line.item);
        update->step();
    }
    {
        db::StatementScope update(*vendorItem_);
        update->bindDouble(1, line.unitCost);
        update->bindText(2, line.item);
        update->bindText(3, line.vendor);
        update->step();
        if (sql_.changes() == 0) {
            db::StatementScope insert(*vendorItemInsert_);
            insert->bindText(1, line.item);
            insert->bindText(2, line.vendor);
            insert->bindDouble(3, line.unitCost);
            insert->step();
        }
    }
    {
        db::StatementScope update(*location_);
        update->bindText(1, line.date);
        update->bindDouble(2, line.units);
        update->bindDouble(3, line.value);
        update->bindDouble(4, offOrder);
        update->bindText(5, line.item);
        update->bindText(6, line.location);
        update->step();
        if (sql_.changes() == 0) {
            db::StatementScope insert(*locationInsert_);
            insert->bindText(1, line.item);
            insert->bindText(2, line.location);
            insert->bindText(3, line.date);
            insert->bindDouble(4, line.units);
            insert->bindDouble(5, line.value);
            insert->step();
        }
    }
    qint64 counter = 0;
    {
        db::StatementScope insert(*stockTran_);
        insert->bindText(1, line.receipt);
        insert->bindText(2, line.vendor);
        insert->bindText(3, line.date);
        insert->bindText(4, line.reference);
        insert->bindText(5, line.item);
        insert->bindDouble(6, line.units);
        insert->bindDouble(7, line.value);
        insert->bindText(8, line.description);
        insert->bindText(9, line.account);
        insert->bindText(10, line.location);
        insert->bindText(11, line.order);
        insert->bindText(12, origin.stamp.isEmpty() ? line.date : origin.stamp);
        insert->step();
        db::StatementScope read(*counterRead_);
        read->step();
        counter = read->columnInt(0);
    }
    {
        db::StatementScope update(*costSequence_);
        update->step();
        db::StatementScope read(*costSequenceRead_);
        read->step();
        const qint64 layer = read->columnInt(0);
        db::StatementScope insert(*layer_);
        insert->bindText(1, line.item);
        insert->bindText(2, line.location);
        insert->bindText(3, line.date);
        insert->bindInt(4, layer);
        insert->bindDouble(5, line.units);
        insert->bindDouble(6, line.value);
        insert->bindInt(7, counter);
        insert->step();
    }
    return counter;
}

}
