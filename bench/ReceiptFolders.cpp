/*
 * Builds the receipts that benchmarks post and opens the program's receiving data on them. A
 * receipt is written once per combination of lines, document type and orders into a prepared
 * folder, and each run works on a copy of its files, so that no run changes what the next one
 * starts from. ReceiptSession points the program's globals at a folder and shows the receipt
 * through PORecData. Those globals belong to the whole process, so one session must end before the
 * next begins.
 */
#include "bench/ReceiptFolders.h"

#include <map>
#include <tuple>

#include <QDir>
#include <QFile>

#include "bench/EndState.h"
#include "bench/OrderFolders.h"
#include "bench/PostingBench.h"
#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "platform/core/Errors.h"
#include "platform/db/Alias.h"
#include "platform/db/Database.h"
#include "platform/db/Sqlite.h"
#include "platform/db/Table.h"
#include "receiving/PORecData.h"

namespace bench {

namespace {

    // The table must be open already. Fields are set in the order of their names, since
    // QVariantMap sorts its keys, not in the order the caller lists them.
    void appendRecord(TtbTable& table, const QVariantMap& values)
    {
        table.Append();
        for (auto it = values.begin(); it != values.end(); ++it)
            table.FieldByName(it.key()).SetValue(it.value());
        table.Post();
    }

    // Hands back the table it was given, so that opening and the first append fit in one
    // expression.
    TtbTable& opened(TtbTable& table, const char* file)
    {
        table.SetTableName(QLatin1String(file));
        table.Open();
        return table;
    }

    // The returned reference stays valid while later calls add folders, because std::map does not
    // move its entries. orders divides the lines and must be at least 1.
    const QString& receiptFolder(int lines, int documentType, int orders)
    {
        static std::map<std::tuple<int, int, int>, QString> folders;
        QString& folder = folders[{ lines, documentType, orders }];
        if (!folder.isEmpty())
            return folder;
        folder = emptyFolderCopy();
        // Declared before the tables, which hold its address, and so destroyed after them.
        TtbDatabase database;
        database.SetDirectory(folder);
        TransactionGuard transaction(database);
        TtbTable control(&database), counters(&database), header(&database), document(&database),
            orderHeader(&database), items(&database), locations(&database), orderLines(&database),
            receiptLines(&database), orderControl(&database);
        appendRecord(opened(control, "control"), { { "defaultlocation", "MAIN" }, { "iccostseq", 0 } });
        // The counters as entering the receipt's lines left them.
        appendRecord(opened(counters, "apctl"), { { "nextinvlineno", 1 }, { "nextreclineno", lines + 1 } });
        appendRecord(opened(orderControl, "poctrl"), { { "ponextno", 1 }, { "ponextlineno", lines + 1 }, { "usepo1", 1 } });
        opened(orderHeader, "poheader");
        opened(document, "recdetail");
        // With 10 lines over 3 orders, order 0 gets 3 + 1 = 4 lines and the others 3 each. Their
        // amounts of 100, 75 and 75 add up to the receipt's value of 250.
        for (int order = 0; order < orders; ++order) {
            // Line i belongs to order i % orders.
            const int orderLineCount = lines / orders + (order < lines % orders ? 1 : 0);
            appendRecord(orderHeader,
                { { "ponumber", receiptOrderNumber(order) }, { "supplier", kVendor }, { "potype", "1" },
                    { "postatus", 3 }, { "committed", true }, { "porevisedamt", 25.0 * orderLineCount } });
            appendRecord(document, { { "recnumber", kReceipt }, { "ponumber", receiptOrderNumber(order) }, { "potype", 1 } });
        }
        appendRecord(opened(header, "recheader"),
            { { "recnumber", kReceipt }, { "supplier", kVendor }, { "reference", "INV-1" },
                { "type", documentType }, { "recdate", kReceived }, { "invoicedate", kReceived },
                { "recvalue", 25.0 * lines } });
        opened(items, "itmmastr");
        opened(locations, "itemlocs");
        opened(orderLines, "podetail");
        opened(receiptLines, "rectrans");
        for (int i = 0; i < lines; ++i) {
            const QString order = receiptOrderNumber(i % orders);
            // Line numbers are unique over the file, as the order counter gives them.
            const int orderLine = i + 1;
            appendRecord(items,
                { { "itemcode", receiptItemCode(i) }, { "costingmethod", 4 }, { "quantityonorder", 10.0 },
                    { "stockinguom", "EA" } });
            // Only even lines get a location row: of 10 items, 0, 2, 4, 6 and 8 have one. A
            // posting thus meets items with and without stock at MAIN.
            if (i % 2 == 0)
                appendRecord(locations,
                    { { "itemcode", receiptItemCode(i) }, { "location", "MAIN" }, { "qtyonorder", 10.0 } });
            appendRecord(orderLines,
                { { "polineno", orderLine }, { "ponumber", order }, { "itemcode", receiptItemCode(i) },
                    { "location", "MAIN" }, { "revextendedvalue", 25.0 }, { "valuereceived", 25.0 },
                    { "valuethistran", 25.0 }, { "completed", true }, { "glaccount", "14000" } });
            // The figures must agree with the order line above: 10 received at 2.5 makes the 25 on
            // both, and a conversion factor of 1 leaves the quantity at 10.
            appendRecord(receiptLines,
                { { "receiptlineno", i + 1 }, { "recnumber", kReceipt }, { "ponumber", order },
                    { "polineno", orderLine }, { "itemcode", receiptItemCode(i) }, { "location", "MAIN" },
                    { "qtyreceived", 10.0 }, { "recuom", "EA" }, { "recconvfact", 1.0 },
                    { "recqtyinsum", 10.0 }, { "recrate", 2.5 }, { "valuereceived", 25.0 },
                    { "glaccount", "14000" }, { "description", "Boxes" } });
        }
        // Callers copy the files themselves, so the rows must be committed first; the tables and
        // the database object are gone once this returns.
        transaction.Commit();
        return folder;
    }

}

QString receiptItemCode(int line) { return QStringLiteral("ITEM%1").arg(line, 5, 10, QLatin1Char('0')); }

// Further orders number on from 101, so order 2 is 102.
QString receiptOrderNumber(int order) { return order == 0 ? kOrder : QString::number(100 + order); }

QString freshReceiptCopy(int lines, int documentType, int orders)
{
    const QString folder = emptyFolderCopy();
    const QDir source(receiptFolder(lines, documentType, orders));
    for (const QString& name : source.entryList(QDir::Files)) {
        // QFile::copy does not overwrite, so the empty folder's file of the same name has to go
        // first.
        QFile::remove(QDir(folder).filePath(name));
        QFile::copy(source.filePath(name), QDir(folder).filePath(name));
    }
    return folder;
}

// Joins the first columns of the first row with bars, so values 1 and 2.5 read as 1|2.5.
QString firstRowText(db::SqlConnection& sql, const QString& query, int columns)
{
    db::StatementScope statement(sql.cached(query));
    statement->step();
    QStringList parts;
    for (int column = 0; column < columns; ++column) {
        int bytes = 0;
        const char* text = statement->columnText(column, &bytes);
        parts << QString::fromUtf8(text, bytes);
    }
    return parts.join(QLatin1Char('|'));
}

void ReceiptSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->Iterations(1);
    for (const std::vector<std::int64_t>& arguments : receiptSizes())
        benchmark->Args(arguments);
}

ReceiptSession::ReceiptSession(const QString& folder)
{
    DataFolder = folder;
    UserID.clear();
    SessionUserName = QStringLiteral("BENCH-1");
    SetTaxInUse(false);
    EMPresent = false;
    CtlDefaultLocation = QStringLiteral("MAIN");
    WriteAlias(QStringLiteral("QZData"), folder);
    // locks_ owns the object, and GFDM is only the plain pointer through which the program reaches
    // it.
    locks_ = std::make_unique<TGFDM>(folder);
    GFDM = locks_.get();
    QZDM = std::make_unique<TQZDM>();
    view_ = std::make_unique<PORecView>();
    data_ = std::make_unique<PORecData>(QZDM->KQDATA, *view_);
    // The receipt is shown without refilling its order lines' working
    // fields from its lines: the folder holds them as entry left them.
    data_->ReceiptPostingActive = true;
    data_->Open();
    data_->RecHeader.Cancel();
    shown_ = data_->ShowReceipt(kReceipt);
    data_->ReceiptPostingActive = false;
}

// Takes down in reverse order: data_ was built on QZDM and view_, so it closes and goes before
// them. GFDM is cleared here, while locks_ frees its object only after this body. The other
// globals keep the session's values.
ReceiptSession::~ReceiptSession()
{
    data_->CloseDown();
    data_.reset();
    view_.reset();
    QZDM.reset();
    GFDM = nullptr;
}

}
