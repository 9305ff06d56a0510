#pragma once
// The files an invoice's posting writes, as text, to compare before posting
// and after unposting: every row of each, leaving out the fields posting may
// leave changed (the last received date it keeps, the display mark the
// window rewrites, and any fields the caller names), and of the item master
// only the stock counts (the last cost and date stay).

#include <map>
#include <string>

#include <QStringList>

#include "data/UQZDM.h"
#include "platform/db/FieldAccess.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "platform/db/Table.h"

namespace invoicetests {

inline QString postingRows(const char* table, const QStringList& leftOut = {})
{
    return receipttests::dumpFile(table, leftOut + QStringList { "lastreceiveddate", "conftt" });
}

inline std::map<std::string, QString> postingSnapshot(const QStringList& leftOut = {})
{
    static const char* const files[] = { "itemlocs", "icvtrans", "ictrans", "rectrans", "recheader",
        "podetail", "poheader", "apintrans", "apindetail", "apinhead", "apinaddchg", "icsuppitms" };
    std::map<std::string, QString> snapshot;
    for (const char* file : files)
        snapshot[file] = postingRows(file, leftOut);
    TtbTable items(&QZDM->KQDATA);
    items.SetTableName(QStringLiteral("itmmastr"));
    items.Open();
    QStringList stock;
    for (items.First(); !items.Eof(); items.Next())
        stock << items.FieldByName(QStringLiteral("itemcode")).AsString() + QLatin1Char('|')
                + QString::number(fieldaccess::number(items, "quantityonhand")) + QLatin1Char('|')
                + QString::number(fieldaccess::number(items, "valueonhand"));
    snapshot["itmmastr"] = stock.join(QLatin1Char('\n'));
    return snapshot;
}

}
