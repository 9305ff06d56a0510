/*
 * Puts one received line into stock with statements prepared once on the caller's connection. The
 * constructor prepares them and keeps the counter queries as text; Begin reads both counters into
 * memory, Post writes a line and draws a number from each, and Finish stores the cost sequence.
 * Post, TakeCounter and Finish need Begin first, because the counters do not exist until then. No
 * transaction is opened or committed here: that is the caller's part. The connection must outlive
 * the object, which keeps a reference to it and pointers to its cached statements.
 */
#include "bench/ReceiptStockRaw.h"

#include "bench/EndState.h"
#include "bench/ReceiptFolders.h"
#include "platform/db/Sqlite.h"

namespace bench {

RawStockStep::RawStockStep(db::SqlConnection& sql)
    : sql_(sql)
{
    const auto t = [&sql](const char* file) { return tableOf(sql, file); };
    // Plain question marks are numbered from left to right, so Post must bind in exactly this
    // order.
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
    // Numbered parameters let one value fill two columns: ?3 is both date and accountingdate.
    stockTran_ = &sql.cached(QStringLiteral(
        "INSERT INTO %1 (counter, referenceno, vendor, date, accountingdate, datestamp, transactiontype, "
        "invoiceno, itemcode, quantity, cost, description, debitac, location, porderno, operator, kqupdate, "
        "kqpostseq) VALUES (?13, ?1, ?2, ?3, ?3, ?12, 1, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?14, 'T', 0)")
                                 .arg(t("ictrans")));
    // A new layer is untouched, so ?5 and ?6 each fill the original and the current column. ?7
    // ties it to its stock transaction.
    layer_ = &sql.cached(QStringLiteral(
        "INSERT INTO %1 (itemcode, location, trantype, trandate, id, origqty, currqty, origvalue, "
        "currvalue, ictranid) VALUES (?1, ?2, 1, ?3, ?4, ?5, ?5, ?6, ?6, ?7)")
                             .arg(t("icvtrans")));
    // An empty table gives 1; a highest counter of 41 gives 42.
    counterRead_ = QStringLiteral("SELECT ifnull(max(counter), 0) + 1 FROM %1").arg(t("ictrans"));
    // The column holds the last number used: 10 on file makes 11 the first one taken, and the
    // store takes the 1 off again.
    costRead_ = QStringLiteral("SELECT iccostseq + 1 FROM %1").arg(t("control"));
    costStore_ = QStringLiteral("UPDATE %1 SET iccostseq = ? - 1").arg(t("control"));
}

// Defined here because the header only declares RawCounter, and unique_ptr needs the complete type
// to delete it.
RawStockStep::~RawStockStep() = default;

void RawStockStep::Begin()
{
    counter_ = std::make_unique<RawCounter>(sql_, counterRead_);
    costSequence_ = std::make_unique<RawCounter>(sql_, costRead_, costStore_);
}

// Only the cost sequence is written back; the transaction counter is found again from the highest
// row in its table.
void RawStockStep::Finish() { costSequence_->store(); }

qint64 RawStockStep::TakeCounter() { return counter_->take(); }

qint64 RawStockStep::Post(const RawStockLine& line, const RawStockOrigin& origin)
{
    // With 5 units and offOrder false, quantities on hand rise by 5 while those on order drop by
    // 0.
    const double offOrder = origin.offOrder ? line.units : 0;
    {
        db::StatementScope update(*item_);
        update->bindInt(1, line.date);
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
        // changes() speaks of the latest write only, so it is read straight after the update. Zero
        // means that no row matched and one must be added.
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
        update->bindInt(1, line.date);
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
            insert->bindInt(3, line.date);
            insert->bindDouble(4, line.units);
            insert->bindDouble(5, line.value);
            insert->step();
        }
    }
    // Taken once, for both the stock transaction and its layer, and returned so that the caller
    // can note it on its own line.
    const qint64 counter = counter_->take();
    {
        db::StatementScope insert(*stockTran_);
        insert->bindText(1, line.receipt);
        insert->bindText(2, line.vendor);
        insert->bindInt(3, line.date);
        insert->bindText(4, line.reference);
        insert->bindText(5, line.item);
        insert->bindDouble(6, line.units);
        insert->bindDouble(7, line.value);
        insert->bindText(8, line.description);
        insert->bindText(9, line.account);
        insert->bindText(10, line.location);
        insert->bindText(11, line.order);
        // A stamp of 0 stands for none given, and the line's own date is used.
        insert->bindInt(12, origin.stamp != 0 ? origin.stamp : line.date);
        insert->bindInt(13, counter);
        insert->bindText(14, OperatorName);
        insert->step();
    }
    {
        db::StatementScope insert(*layer_);
        insert->bindText(1, line.item);
        insert->bindText(2, line.location);
        insert->bindInt(3, line.date);
        insert->bindInt(4, costSequence_->take());
        insert->bindDouble(5, line.units);
        insert->bindDouble(6, line.value);
        insert->bindInt(7, counter);
        insert->step();
    }
    return counter;
}

}
