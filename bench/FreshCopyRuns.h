#pragma once
// Benchmarks whose every repetition starts from a fresh copy of a prepared
// folder, with a check that the two sides of a pair end in the same state.

#include <benchmark/benchmark.h>

#include <map>

#include <QDir>
#include <QString>

#include "bench/OrderFolders.h"

namespace bench {

// Runs act(state, folder) on a fresh copy of source in each iteration (the
// copy and the check untimed: act resumes the timing around its own work).
// endState(folder) sums up what the run changed; every run of a size
// (state.range(0)) must reach the same, across both sides of a pair, or the
// benchmark stops with an error.
template <typename Act, typename EndState>
void RunOnFreshCopies(benchmark::State& state, const QString& source, std::map<int, QString>& states, Act act,
    EndState endState)
{
    const int lines = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = freshCopyOf(source);
        act(state, folder);
        const QString reached = endState(folder);
        QDir(folder).removeRecursively();
        const auto [expected, first] = states.emplace(lines, reached);
        if (!first && expected->second != reached) {
            qWarning("expected %s\nreached  %s", qPrintable(expected->second), qPrintable(reached));
            state.SkipWithError("the two sides end in different states");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["lines"] = lines;
}

}
