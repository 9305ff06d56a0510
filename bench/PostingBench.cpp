/*
 * Turns one pair of sides into two registered benchmarks that share a map of expected end states.
 * When one of them runs, runSide makes a folder, hands it to the side, reads the end state as text
 * and drops the folder before comparing, so the comparison works from the text alone. Registering
 * makes no folder; that waits until a benchmark runs, after runPostings has built the application.
 */
#include "bench/PostingBench.h"

#include <memory>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>

#include "bench/EndState.h"
#include "bench/RatioReporter.h"

namespace bench {

FreshFolder bySize(const std::function<QString(int size)>& freshCopyOf)
{
    // Captured by value, as the returned function outlives the argument.
    return [freshCopyOf](benchmark::State&, int size) { return freshCopyOf(size); };
}

Sizes sizes(std::initializer_list<int> sizes)
{
    Sizes lists;
    for (const int size : sizes)
        lists.push_back({ size });
    return lists;
}

Sizes postingSizes() { return sizes({ 10, 100, 1000, 10000 }); }

Sizes receiptSizes() { return sizes({ 1000, 10000, 100000 }); }

void runSide(benchmark::State& state, std::map<int, QString>& expected, const FreshFolder& fresh,
    const Side& side, const EndStateOf& endState, const Discard& discard)
{
    const int size = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = fresh(state, size);
        if (state.error_occurred())
            break;
        side(state, folder);
        const QString reached = endState(folder);
        if (discard)
            discard(folder);
        else
            QDir(folder).removeRecursively();
        // A side that failed has said why; timing on would stop the run.
        if (state.error_occurred())
            break;
        if (!SameEndState(state, expected, size, reached))
            break;
        // The library pauses the clock itself when the loop ends, so it has to be running again by
        // then.
        state.ResumeTiming();
    }
    state.counters["lines"] = size;
}

bool registerPair(PostingPair pair)
{
    // The registered lambdas run after this function has returned, so both sides keep the pair and
    // the expected map alive through shared pointers.
    auto shared = std::make_shared<PostingPair>(std::move(pair));
    auto expected = std::make_shared<std::map<int, QString>>();
    const auto side = [shared, expected](Side PostingPair::*which) {
        return [shared, expected, which](benchmark::State& state) {
            runSide(state, *expected, shared->fresh, (*shared).*which, shared->endState, shared->discard);
        };
    };
    for (const auto& [name, which] :
        { std::pair { "_Layer", &PostingPair::layer }, { "_Raw", &PostingPair::raw } }) {
        benchmark::internal::Benchmark* registered
            = benchmark::RegisterBenchmark((shared->work + name).c_str(), side(which));
        // A fixed count keeps the library from repeating the loop to fill its minimum time, with a
        // new folder for each pass.
        registered->Unit(benchmark::kMillisecond)->Iterations(1);
        // The tests' run takes the first (smallest) size alone.
        for (const std::vector<std::int64_t>& arguments : shared->sizes) {
            registered->Args(arguments);
            if (smallestOnly())
                break;
        }
    }
    return true;
}

int runPostings(int argc, char** argv, const std::function<void()>& prepare)
{
    QCoreApplication app(argc, argv);
    if (prepare)
        prepare();
    return runWithRatios(argc, argv);
}

}
