#pragma once
// Running benchmarks in pairs: each benchmark named Work_Layer[/arg] has a
// twin Work_Raw[/arg] (or other tags the caller names, such as a grid of
// many rows against one of few). The repetitions of all benchmarks run
// interleaved (five each unless --benchmark_repetitions says otherwise), so
// the two sides of a pair meet the same load on a shared machine; at the end
// a table gives, per pair, the best times and the ratio of the best and of
// the median times. A benchmark that stopped with an error (two sides that
// end in different states) makes the run exit with 1, so that the tests'
// run of every benchmark at its smallest size fails on it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QtGlobal>

namespace bench {

// The tags that tell the two sides of a pair apart, measured first.
struct PairTags {
    std::string measured;
    std::string against;
};

class RatioReporter final : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<PairTags> tags)
        : tags_(std::move(tags))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            failed_ = failed_ || run.error_occurred;
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            std::string name = run.benchmark_name();
            const auto repeat = name.find("/repeats:");
            if (repeat != std::string::npos)
                name.erase(repeat);
            seconds_[name].push_back(run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    bool failed() const { return failed_; }

    void printRatios() const
    {
        for (const PairTags& tags : tags_) {
            std::printf("\n%-22s %12s %12s %8s %8s\n", "work", (tags.measured.substr(1) + " best").c_str(),
                (tags.against.substr(1) + " best").c_str(), "ratio", "median");
            for (const auto& [name, measured] : seconds_) {
                const auto at = name.find(tags.measured);
                if (at == std::string::npos)
                    continue;
                const std::string head = name.substr(0, at);
                const std::string tail = name.substr(at + tags.measured.size());
                const auto against = seconds_.find(head + tags.against + tail);
                if (against == seconds_.end())
                    continue;
                const double best = *std::min_element(measured.begin(), measured.end());
                const double againstBest = *std::min_element(against->second.begin(), against->second.end());
                std::printf("%-22s %12.3f %12.3f %8.2f %8.2f\n", (head + tail).c_str(), best, againstBest,
                    best / againstBest, median(measured) / median(against->second));
            }
        }
    }

private:
    static double median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

    std::vector<PairTags> tags_;
    std::map<std::string, std::vector<double>> seconds_;
    bool failed_ = false;
};

// Whether the run is the tests' one of every benchmark at its smallest size
// (QZ_BENCH_SMALLEST set): a benchmark then prepares only the folders of
// its smallest size.
inline bool smallestOnly() { return !qEnvironmentVariableIsEmpty("QZ_BENCH_SMALLEST"); }

// Runs the benchmarks chosen on the command line as they are registered
// (no pairs, no default repetitions); 1 when one stopped with an error.
inline int runChecked(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}

// Runs the benchmarks chosen on the command line with interleaved
// repetitions and prints the ratio table.
inline int runWithRatios(int argc, char** argv, std::vector<PairTags> tags = { { "_Layer", "_Raw" } })
{
    // Defaults first, so that the command line can override them.
    std::vector<char*> arguments { argv[0], const_cast<char*>("--benchmark_repetitions=5"),
        const_cast<char*>("--benchmark_enable_random_interleaving=true") };
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    RatioReporter reporter(std::move(tags));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}

}
