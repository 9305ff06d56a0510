// The item picker's search as the user types: each character moves the list
// to the first item whose code (or description) begins with the text. Over
// 100,000 items a character must cost about what it costs over 100: the
// search seeks through the key, it never reads the item file from its start.
//
// Items: itemcode STRING 20 (key 0, case-insensitive), itemdescription
// STRING 50 (key 1), class STRING 10. Codes "IT" + six digits; the typed
// codes are spread over the whole file, so a search that scanned would show.
// After the timed searches, untimed ones check where the list stands; a
// wrong place stops the benchmark with an error.

#include <benchmark/benchmark.h>

#include "bench/RatioReporter.h"

#include <random>

#include <QDir>
#include <QTemporaryDir>

#include "data/forms/UItemLookup.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"

namespace {

FieldDef field(const char* name, int size)
{
    FieldDef f;
    f.name = QLatin1String(name);
    f.logicalType = LogicalType::String;
    f.btrieveType = BtrieveType::String;
    f.size = std::uint16_t(size);
    f.length = std::uint16_t(size);
    return f;
}

const TableDef& itemsDef()
{
    static const TableDef def = [] {
        TableDef d;
        d.name = QStringLiteral("ITEMS");
        d.fileName = QStringLiteral("ITEMS.DAT");
        d.fields = { field("itemcode", 20), field("itemdescription", 50), field("class", 10) };
        KeyDef byCode;
        byCode.number = 0;
        byCode.unique = true;
        byCode.segments = { KeySegment { QStringLiteral("itemcode"), true, false } };
        KeyDef byDescription;
        byDescription.number = 1;
        byDescription.segments = { KeySegment { QStringLiteral("itemdescription"), true, false } };
        d.keys = { byCode, byDescription };
        return d;
    }();
    return def;
}

QString itemCode(int i) { return QStringLiteral("IT%1").arg(i, 6, 10, QLatin1Char('0')); }

// A folder holding count items, made once per count.
QString itemFolder(int count)
{
    static QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("items%1").arg(count));
    if (QDir(folder).exists())
        return folder;
    DatabaseFolder::CreateFile(folder, itemsDef());
    TtbDatabase database;
    database.SetDirectory(folder);
    TtbTable items(&database);
    items.SetTableName(QStringLiteral("ITEMS"));
    items.Open();
    TransactionGuard guard(database);
    for (int i = 0; i < count; ++i) {
        items.Append();
        items.FieldByName(QStringLiteral("itemcode")).SetAsString(itemCode(i));
        items.FieldByName(QStringLiteral("itemdescription"))
            .SetAsString(QStringLiteral("Part %1 steel").arg(count - i));
        items.FieldByName(QStringLiteral("class")).SetAsString(QStringLiteral("C%1").arg(i % 50));
        items.Post();
    }
    guard.Commit();
    return folder;
}

// What is wrong with the list after typing each beginning of code; empty
// when nothing is. Each beginning stands on the first item whose code
// begins with it, the whole code on its item.
QString wrongSearches(TtbTable& items, int count, const QString& code)
{
    for (int typed = 1; typed <= code.size(); ++typed) {
        const QString text = code.left(typed);
        int first = 0;
        while (first < count && !itemCode(first).startsWith(text, Qt::CaseInsensitive))
            ++first;
        const bool found = TItemLookup::SearchItem(items, QStringLiteral("itemcode"), text.toLower());
        const QString stands = items.FieldByName(QStringLiteral("itemcode")).AsString();
        if (!found || stands != itemCode(first))
            return QStringLiteral("typing %1 stood on %2").arg(text, stands);
    }
    return {};
}

// Types whole codes character by character; each state counts one character.
void TypingByCode(benchmark::State& state)
{
    const int count = int(state.range(0));
    TtbDatabase database;
    database.SetDirectory(itemFolder(count));
    TtbTable items(&database);
    items.SetTableName(QStringLiteral("ITEMS"));
    items.SetIndexFieldNames(QStringLiteral("itemcode"));
    items.Open();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, count - 1);
    QString code = itemCode(pick(random));
    int typed = 0;
    for (auto _ : state) {
        if (typed == code.size()) {
            code = itemCode(pick(random));
            typed = 0;
        }
        ++typed;
        benchmark::DoNotOptimize(
            TItemLookup::SearchItem(items, QStringLiteral("itemcode"), code.left(typed).toLower()));
    }
    if (const QString wrong = wrongSearches(items, count, code); !wrong.isEmpty())
        state.SkipWithError(wrong.toStdString().c_str());
}

// The same with the description order and a text no item begins with: the
// list stays where it is, and the answer still comes from the key.
void TypingNotFound(benchmark::State& state)
{
    const int count = int(state.range(0));
    TtbDatabase database;
    database.SetDirectory(itemFolder(count));
    TtbTable items(&database);
    items.SetTableName(QStringLiteral("ITEMS"));
    items.SetIndexFieldNames(QStringLiteral("itemdescription"));
    items.Open();
    const qint64 first = items.GetBookmark().recordId;
    bool found = false;
    for (auto _ : state) {
        found = TItemLookup::SearchItem(items, QStringLiteral("itemdescription"), QStringLiteral("Pas"));
        benchmark::DoNotOptimize(found);
    }
    if (found || items.GetBookmark().recordId != first)
        state.SkipWithError("a search for a text no item begins with moved the list");
}

}

BENCHMARK(TypingByCode)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TypingNotFound)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv) { return bench::runChecked(argc, argv); }
