// The order inquiry over 100,000 orders with 1,000,000 lines against 100
// orders with 1,000 lines (ten lines an order, every tenth order received on
// a receipt that an invoice holds), on the offscreen platform:
//   Open    the order list with its tree and the order, line and receipt
//           grids shown
//   Search  the incremental search typed to an order in the middle of the
//           list, the tree read again and the grids following
//   Move    twenty moves down the order list and through the tree's first
//           orders (their receipts and invoices expanded), the grids
//           repainting after each
//   Sort    the Status title clicked, twenty moves down, the order-number
//           title clicked
// Each pair's ratio is printed at the end (bench/RatioReporter.h): the
// inquiry reads only what it shows, so the large company should cost about
// what the small one does. The History pairs run the same over the history
// files, as the history inquiry reads the orders, receipts and invoices moved
// there.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include <QApplication>
#include <QTableView>

#include "bench/OrderFolders.h"
#include "bench/RatioReporter.h"
#include "inquiries/POInquiryData.h"
#include "platform/db/Database.h"
#include "platform/db/Sqlite.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBTreeView.h"

namespace {

// Also what moveInquiry expects the line grid to show. With 100,000 orders it makes the 1,000,000
// lines.
constexpr int kLinesPerOrder = 10;

// Padded with zeros to six digits, so that text order is number order: 42 becomes 000042, and the
// largest number used, 100000, just fills the width.
QString orderNumber(int n) { return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')); }

// Raw inserts of the orders, lines, receipts and invoices, the file's
// indexes dropped meanwhile and made again at the end (far quicker than
// keeping eight indexes of a million lines up to date row by row).
void fillOrders(const QString& folder, int orders, OrderFiles files)
{
    const bool history = files == OrderFiles::History;
    // Picks the live or the history name of a file; the inserts below use the same columns for
    // both.
    const auto fileOf = [history](const char* live, const char* moved) { return history ? moved : live; };
    db::SqlConnection sql(bench::storeOf(folder), db::SqlConnection::Mode::OpenExisting, 3000);
    // Does not wait for the disk to flush. It has to come before BEGIN, since SQLite refuses to
    // change this setting inside a transaction.
    sql.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    // One transaction holds the dropping, the inserts and the rebuilding, so there is no commit
    // per row.
    sql.exec(QStringLiteral("BEGIN IMMEDIATE"));
    QStringList indexes;
    {
        // Indexes without SQL text are those SQLite makes itself for UNIQUE and PRIMARY KEY
        // constraints; they can be neither dropped nor made again by a statement, so they stay.
        db::StatementScope read(sql.cached(
            QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")));
        // The list is read to its end before anything is dropped, since SQLite does not drop an
        // index while a query is still running on the connection. Name and statement share one
        // string, the name up to the first line break.
        while (read->step())
            indexes << read->column(0).toString() + u'\n' + read->column(1).toString();
    }
    for (const QString& index : indexes)
        sql.exec(QStringLiteral("DROP INDEX ") + db::quoteIdentifier(index.section(u'\n', 0, 0)));
    const QString headers = bench::tableOf(sql, fileOf("poheader", "histpoh"));
    const QString lines = bench::tableOf(sql, fileOf("podetail", "histpod"));
    db::SqlStatement& header = sql.cached(QStringLiteral("INSERT INTO %1 (ponumber, supplier, supname, postatus, "
                                                         "porevisedamt, potype) VALUES (?, 'ACME', ?, ?, ?, '1')")
                                              .arg(headers));
    db::SqlStatement& line = sql.cached(QStringLiteral("INSERT INTO %1 (ponumber, polineno, poline, description, "
                                                       "revextendedvalue, origqtyordered) VALUES (?, ?, ?, ?, ?, ?)")
                                            .arg(lines));
    db::SqlStatement& receipt = sql.cached(
        QStringLiteral("INSERT INTO %1 (recnumber, type, reference, posted) VALUES (?, 3, ?, 1)")
            .arg(bench::tableOf(sql, fileOf("recheader", "hstrech"))));
    db::SqlStatement& document = sql.cached(QStringLiteral("INSERT INTO %1 (recnumber, ponumber) VALUES (?, ?)")
                                                .arg(bench::tableOf(sql, fileOf("recdetail", "hstrecd"))));
    db::SqlStatement& received = sql.cached(QStringLiteral("INSERT INTO %1 (receiptlineno, recnumber, ponumber, "
                                                           "valuereceived) VALUES (?, ?, ?, ?)")
                                                .arg(bench::tableOf(sql, fileOf("rectrans", "hstrectr"))));
    db::SqlStatement& invoice = sql.cached(QStringLiteral("INSERT INTO %1 (invoiceno, receiptno, supplier) "
                                                          "VALUES (?, ?, 'ACME')")
                                               .arg(bench::tableOf(sql, fileOf("apindetail", "hstapid"))));
    // Runs on through all orders while poline starts again at 1 in each: the first line of order 3
    // has polineno 21 and poline 1.
    int lineNumber = 0;
    for (int n = 1; n <= orders; ++n) {
        const QByteArray number = orderNumber(n).toUtf8();
        // Orders 1, 11, 21 and so on, thus 10 of 100. Starting at 1 puts received orders among the
        // first ones, where moveInquiry expands the tree.
        const bool isReceived = n % 10 == 1;
        header.bindText(1, number);
        header.bindText(2, QByteArrayLiteral("Acme Lumber"));
        // sortInquiry's check rests on these two values: nine orders in ten carry 2, the received
        // ones 4.
        header.bindInt(3, isReceived ? 4 : 2);
        // The sum of the order's lines, ten at 100.0 each, so 1000.
        header.bindDouble(4, 100.0 * kLinesPerOrder);
        header.step();
        // SQLite refuses to bind to a statement that has been stepped and not reset, so each
        // insert ends with a reset before the next order or line binds again.
        header.reset();
        for (int l = 1; l <= kLinesPerOrder; ++l) {
            line.bindText(1, number);
            line.bindInt(2, ++lineNumber);
            line.bindInt(3, l);
            line.bindText(4, QByteArrayLiteral("2x6x10 SPF framing lumber"));
            line.bindDouble(5, 100.0);
            line.bindDouble(6, 10.0);
            line.step();
            line.reset();
        }
        if (!isReceived)
            continue;
        // The receipt takes the order's number as its own, and the invoice points to it by
        // receiptno. For order 11 the receipt is 000011, and both its reference and the invoice
        // number are A-000011.
        receipt.bindText(1, number);
        receipt.bindText(2, "A-" + number);
        receipt.step();
        receipt.reset();
        document.bindText(1, number);
        document.bindText(2, number);
        document.step();
        document.reset();
        received.bindInt(1, n);
        received.bindText(2, number);
        received.bindText(3, number);
        received.bindDouble(4, 100.0);
        received.step();
        received.reset();
        invoice.bindText(1, "A-" + number);
        invoice.bindText(2, number);
        invoice.step();
        invoice.reset();
    }
    // Made again from the saved statement, which is everything after the first line break, so a
    // statement of several lines stays whole. This happens before the COMMIT, so no other
    // connection sees the store without its indexes.
    for (const QString& index : indexes)
        sql.exec(index.section(u'\n', 1));
    sql.exec(QStringLiteral("COMMIT"));
}

const QString& folderOf(int orders, OrderFiles files)
{
    // Each pair of size and file set is filled once per process and then shared by the benchmarks
    // that use it. A std::map does not move its entries when others are added, so the returned
    // reference stays valid.
    static std::map<std::pair<int, OrderFiles>, QString> folders;
    QString& folder = folders[{ orders, files }];
    if (folder.isEmpty()) {
        folder = bench::emptyFolderCopy();
        fillOrders(folder, orders, files);
    }
    return folder;
}

// One inquiry with its widgets. The order of the members matters: data is built on database, and
// as members are destroyed in reverse, the grids and the tree go before the data sources they
// show.
struct Inquiry {
    TtbDatabase database;
    POInquiryData data;
    std::unique_ptr<TDBTreeView> tree;
    std::unique_ptr<TDBGrid> orders, lines, receipts;

    Inquiry(int count, OrderFiles files)
        : data(database, files)
    {
        // Sets the folder before open() reads from it. main has filled the folder by then, so
        // openInquiry, which builds an Inquiry inside its timing, does not time the filling.
        database.SetDirectory(folderOf(count, files));
    }

    void open()
    {
        data.Open();
        tree = std::make_unique<TDBTreeView>();
        // One entry a level, from orders through receipts to invoices: the data source to read and
        // the fields that a node shows.
        tree->SetLevels({ { &data.dspoh, { QStringLiteral("ponumber"), QStringLiteral("supname") } },
            { &data.dsrecdet, { QStringLiteral("recnumber"), QStringLiteral("DeliveryInvoiceId") } },
            { &data.dsapidet, { QStringLiteral("invoiceno") } } });
        // Each column is given as field name, width and title, separated by tabs. The grid is
        // shown at once because a hidden widget does not paint.
        const auto grid = [](TDataSource& source, const QStringList& columns) {
            auto shown = std::make_unique<TDBGrid>();
            shown->SetDataSource(&source);
            shown->SetReadOnly(true);
            shown->SetSelected(columns);
            shown->resize(700, 400);
            shown->show();
            return shown;
        };
        orders = grid(data.dspoh,
            { QStringLiteral("ponumber\t10\tPO Number^"), QStringLiteral("supname\t30\tVendor Name"),
                QStringLiteral("Status\t20\tStatus"), QStringLiteral("porevisedamt\t12\tRevised Amount") });
        lines = grid(data.dspod,
            { QStringLiteral("revextendedvalue\t12\tRevised Value^"), QStringLiteral("description\t30\tDescription"),
                QStringLiteral("origqtyordered\t10\tOrig Qty Ordered") });
        receipts = grid(data.dsrectrans, { QStringLiteral("valuereceived\t12\tVal Received^") });
        tree->resize(300, 400);
        tree->show();
        // Handles the pending show and paint events here, so that the first painting belongs to
        // the opening.
        QApplication::processEvents();
    }

    void repaint()
    {
        // repaint() paints at once, where update() would let several moves merge into one
        // painting. The tree is not forced; it paints only what processEvents finds pending.
        for (TDBGrid* grid : { orders.get(), lines.get(), receipts.get() })
            grid->View().viewport()->repaint();
        QApplication::processEvents();
    }
};

void openInquiry(benchmark::State& state, int count, OrderFiles files = OrderFiles::Live)
{
    for (auto _ : state) {
        auto inquiry = std::make_unique<Inquiry>(count, files);
        inquiry->open();
        inquiry->repaint();
        state.PauseTiming();
        // Guards the measure: a tree that read the whole list would fail here as soon as the count
        // exceeds ChunkSize. The check and the tearing down below are untimed.
        if (inquiry->tree->topLevelItemCount() != std::min(count, TDBTreeView::ChunkSize))
            state.SkipWithError("the tree read more or less than its first chunk");
        inquiry.reset();
        state.ResumeTiming();
    }
}

void searchInquiry(benchmark::State& state, int count, OrderFiles files = OrderFiles::Live)
{
    // Opened once outside the loop, so the iterations time the search alone.
    Inquiry inquiry(count, files);
    inquiry.open();
    // Order 000050 in the small list and 050000 in the large one.
    const QString wanted = orderNumber(count / 2);
    for (auto _ : state) {
        // Clears what the previous iteration typed before the six digits are typed again, one key
        // at a time.
        inquiry.data.ClearSearch();
        for (const QChar key : wanted)
            inquiry.data.TypeSearchKey(key);
        inquiry.tree->Rebuild();
        inquiry.repaint();
        // Compares the current record of the order list, so a search that stops at a neighbour
        // ends in an error instead of a time.
        if (inquiry.data.poh.FieldByName(QStringLiteral("ponumber")).AsString() != wanted)
            state.SkipWithError("the search missed the order");
    }
}

void moveInquiry(benchmark::State& state, int count, OrderFiles files = OrderFiles::Live)
{
    Inquiry inquiry(count, files);
    inquiry.open();
    for (auto _ : state) {
        // Goes back to the first order, so each iteration makes the same moves whatever the one
        // before left current.
        inquiry.data.poh.First();
        for (int step = 0; step < 20; ++step) {
            inquiry.data.poh.Next();
            inquiry.repaint();
        }
        // Twenty nodes, or fewer if the tree holds fewer. Among the first twenty order numbers
        // only 1 and 11 have a receipt to expand.
        for (int node = 0; node < 20 && node < inquiry.tree->topLevelItemCount(); ++node) {
            QTreeWidgetItem* order = inquiry.tree->topLevelItem(node);
            inquiry.tree->setCurrentItem(order);
            order->setExpanded(true);
            // childCount is asked after the expansion, so receipts that are read only when the
            // order is expanded are counted too.
            for (int r = 0; r < order->childCount(); ++r) {
                order->child(r)->setExpanded(true);
                inquiry.tree->setCurrentItem(order->child(r));
            }
            inquiry.repaint();
        }
        // Every order has ten lines, so the check holds whichever order is current. It catches a
        // line grid left empty or showing the lines of more than one order.
        if (inquiry.lines->Model().rowCount() != kLinesPerOrder)
            state.SkipWithError("the line grid does not show the order's lines");
    }
}

// The status title clicked (an order without a key: every read sorts the
// headers), twenty moves down the list, and the order-number title clicked.
void sortInquiry(benchmark::State& state, int count, OrderFiles files = OrderFiles::Live)
{
    Inquiry inquiry(count, files);
    inquiry.open();
    for (auto _ : state) {
        inquiry.data.SortByTitle(QStringLiteral("Status"));
        inquiry.repaint();
        for (int step = 0; step < 20; ++step) {
            inquiry.data.poh.Next();
            inquiry.repaint();
        }
        // Tells a sorted list from an unsorted one: twenty moves from the first order in number
        // order end at 000021, a received one with 4, while in status order even the small list
        // has 90 orders with 2 ahead of those with 4.
        if (inquiry.data.poh.FieldByName(QStringLiteral("postatus")).AsInteger() != 2)
            state.SkipWithError("the orders are not in status order");
        // Back to number order, so the next iteration again has a change of order to make.
        inquiry.data.SortByTitle(QStringLiteral("ponumber"));
        inquiry.repaint();
    }
}

// The two names of a pair differ only in the ending, by which main pairs them for the ratio; a new
// benchmark needs the same endings to get one.
void Open_Orders100000(benchmark::State& state) { openInquiry(state, 100000); }
void Open_Orders100(benchmark::State& state) { openInquiry(state, 100); }
void Search_Orders100000(benchmark::State& state) { searchInquiry(state, 100000); }
void Search_Orders100(benchmark::State& state) { searchInquiry(state, 100); }
void Move_Orders100000(benchmark::State& state) { moveInquiry(state, 100000); }
void Move_Orders100(benchmark::State& state) { moveInquiry(state, 100); }
void Sort_Orders100000(benchmark::State& state) { sortInquiry(state, 100000); }
void Sort_Orders100(benchmark::State& state) { sortInquiry(state, 100); }

// The same four runs over the history files. The functions above leave the last argument out and
// so read the live ones.
void HistoryOpen_Orders100000(benchmark::State& state) { openInquiry(state, 100000, OrderFiles::History); }
void HistoryOpen_Orders100(benchmark::State& state) { openInquiry(state, 100, OrderFiles::History); }
void HistorySearch_Orders100000(benchmark::State& state) { searchInquiry(state, 100000, OrderFiles::History); }
void HistorySearch_Orders100(benchmark::State& state) { searchInquiry(state, 100, OrderFiles::History); }
void HistoryMove_Orders100000(benchmark::State& state) { moveInquiry(state, 100000, OrderFiles::History); }
void HistoryMove_Orders100(benchmark::State& state) { moveInquiry(state, 100, OrderFiles::History); }
void HistorySort_Orders100000(benchmark::State& state) { sortInquiry(state, 100000, OrderFiles::History); }
void HistorySort_Orders100(benchmark::State& state) { sortInquiry(state, 100, OrderFiles::History); }

BENCHMARK(Open_Orders100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Open_Orders100)->Unit(benchmark::kMillisecond);
BENCHMARK(Search_Orders100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Search_Orders100)->Unit(benchmark::kMillisecond);
BENCHMARK(Move_Orders100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Move_Orders100)->Unit(benchmark::kMillisecond);
BENCHMARK(Sort_Orders100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Sort_Orders100)->Unit(benchmark::kMillisecond);
BENCHMARK(HistoryOpen_Orders100000)->Unit(benchmark::kMillisecond);
BENCHMARK(HistoryOpen_Orders100)->Unit(benchmark::kMillisecond);
BENCHMARK(HistorySearch_Orders100000)->Unit(benchmark::kMillisecond);
BENCHMARK(HistorySearch_Orders100)->Unit(benchmark::kMillisecond);
BENCHMARK(HistoryMove_Orders100000)->Unit(benchmark::kMillisecond);
BENCHMARK(HistoryMove_Orders100)->Unit(benchmark::kMillisecond);
BENCHMARK(HistorySort_Orders100000)->Unit(benchmark::kMillisecond);
BENCHMARK(HistorySort_Orders100)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    // QApplication chooses its platform when it is constructed, so the variable has to be set
    // before. A value that is already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const OrderFiles files : { OrderFiles::Live, OrderFiles::History }) {
        // Filled before the benchmarks run, so that no timing includes the inserts; later calls of
        // folderOf only look the folder up.
        folderOf(100, files);
        // The tests' run takes the small inquiry only.
        if (!bench::smallestOnly())
            folderOf(100000, files);
    }
    // One pair of endings serves all eight comparisons, live and history, for example
    // HistorySort_Orders100000 with HistorySort_Orders100.
    return bench::runWithRatios(argc, argv, { { "_Orders100000", "_Orders100" } });
}
