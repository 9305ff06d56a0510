#pragma once
// The shared fixture and timing of the posting benchmarks. A work runs
// through the program (Work_Layer) and as the least raw SQLite work that
// reaches the same end state (Work_Raw). Each repetition of a side runs on a
// fresh copy of the same prepared folder with the clock stopped but for what
// the side times itself; the end state it reaches is compared column by
// column with the first run of the same size (whichever side ran first),
// and a difference stops the benchmark with the rows that differ. The
// repetitions of both sides take turns, so that they meet the same load on a
// shared machine, and the table at the end gives per size the best times and
// the ratios of the best and of the median times (RatioReporter).
//
// A benchmark file then holds its documents (the prepared folder), its raw
// side and its end state, and registers them:
//
//   const bool registered = bench::registerPair({ "CloseOrders", freshCloseCopy, closeThroughRules,
//       closeRawWrites, closeEndState, bench::sizes({ 10, 100, 1000 }) });
//   int main(int argc, char** argv) { return bench::runPostings(argc, argv); }

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <QString>

namespace benchmark {
class State;
}

namespace bench {

// A fresh folder for one run of a side of a size (state.range(0)), made
// from the folder prepared for it; a failure to make it is told through the
// state.
using FreshFolder = std::function<QString(benchmark::State& state, int size)>;
// One side's work on a fresh folder: it resumes the clock around what it
// times and pauses it again.
using Side = std::function<void(benchmark::State& state, const QString& folder)>;
// The end state of a folder after a side ran, as one text.
using EndStateOf = std::function<QString(const QString& folder)>;
// Does away with a folder once its end state is read; unset, the folder
// goes with all it holds.
using Discard = std::function<void(const QString& folder)>;
// The argument lists a pair runs with (state.range(0) the size), each in
// one iteration, in milliseconds; the smallest first.
using Sizes = std::vector<std::vector<std::int64_t>>;

// A fresh folder of a function of the size alone.
FreshFolder bySize(const std::function<QString(int size)>& freshCopyOf);

// One argument list per size.
Sizes sizes(std::initializer_list<int> sizes);
// 10, 100, 1,000 and 10,000 lines (an order numbers its lines in two bytes,
// so none holds 100,000); 1,000, 10,000 and 100,000 lines.
Sizes postingSizes();
Sizes receiptSizes();

// Runs a side: each repetition on a fresh folder, the end state compared
// with the one kept in expected for the size (state.range(0)).
void runSide(benchmark::State& state, std::map<int, QString>& expected, const FreshFolder& fresh,
    const Side& side, const EndStateOf& endState, const Discard& discard = {});

struct PostingPair {
    std::string work;
    FreshFolder fresh;
    Side layer;
    Side raw;
    EndStateOf endState;
    Sizes sizes;
    Discard discard = {};
};

// Registers work_Layer and work_Raw, sharing the end state of each size;
// for the tests' run (bench::smallestOnly) at the first size alone.
// Returns true, so that a file can register at its start-up.
bool registerPair(PostingPair pair);

// The main of a posting benchmark: a core application, then prepare (what
// the whole run shares, such as the sample company), then the chosen
// benchmarks in turns with the ratio table. The environment is the one the
// program runs in (no time zone pinned: the program's date reads cost what
// they cost there).
int runPostings(int argc, char** argv, const std::function<void()>& prepare = {});

}
