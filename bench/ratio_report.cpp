#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

constexpr const char* kMedianCounter = "median_s";

// Google Benchmark 1.8 renamed a run's error flag: `skipped` (an enum, zero when the run went
// through) took the place of `error_occurred`.
template <class Run>
bool RanThrough(const Run& run) {
    if constexpr (requires { run.skipped; })
        return !static_cast<bool>(run.skipped);
    else
        return !run.error_occurred;
}

// Passes everything on to the console reporter and keeps each benchmark's wall-clock and
// processor time per iteration, and its median iteration where it kept one, one figure per
// repetition.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && RanThrough(run))
            {
                figures[Figure::WallClock][run.benchmark_name()].push_back(run.GetAdjustedRealTime());
                figures[Figure::ProcessorTime][run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
                if (auto median = run.counters.find(kMedianCounter); median != run.counters.end())
                    figures[Figure::MedianIteration][run.benchmark_name()].push_back(median->second.value);
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<Figure, std::map<std::string, std::vector<double>>> figures;
};

double LoadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace

void IterationTimes::Set(double seconds) {
    state_.SetIterationTime(seconds);
    seconds_.push_back(seconds);
}

void IterationTimes::ReportMedian() {
    if (seconds_.empty()) return;
    const auto middle = seconds_.begin() + std::ptrdiff_t(seconds_.size() / 2);
    std::nth_element(seconds_.begin(), middle, seconds_.end());
    state_.counters[kMedianCounter] = *middle;
}

int RunBenchmarksWithRatios(const std::vector<RatioSpec>& ratios) {
    RecordingReporter reporter;
    const double loadBefore = LoadAverage();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each side's best repetition gives the ratio (the least disturbed by other programs on
    // a shared machine); the ratios of the single repetitions show the spread.
    std::printf("\n%-58s %7s %15s %7s\n", "ratio (ours / floor or peer, same run)", "best", "repetitions", "goal");
    for (const RatioSpec& r : ratios) {
        const auto& figures = reporter.figures[r.figure];
        auto a = figures.find(r.measured), b = figures.find(r.floor);
        if (a == figures.end() || b == figures.end()) continue;
        std::vector<double> floors = b->second;
        if (!r.floorPlus.empty()) {
            auto c = figures.find(r.floorPlus);
            if (c == figures.end()) continue;
            floors.resize(std::min(floors.size(), c->second.size()));
            for (std::size_t i = 0; i < floors.size(); ++i) floors[i] += c->second[i];
        }
        if (floors.empty()) continue;
        const double ours = *std::min_element(a->second.begin(), a->second.end());
        const double floor = *std::min_element(floors.begin(), floors.end());
        if (floor <= 0) continue;
        double low = ours / floor, high = low;
        for (std::size_t i = 0; i < std::min(a->second.size(), floors.size()); ++i) {
            low = std::min(low, a->second[i] / floors[i]);
            high = std::max(high, a->second[i] / floors[i]);
        }
        const double ratio = ours / floor;
        std::printf("%-58s %7.2f %7.2f-%-7.2f %7.2f %s\n", r.label.c_str(), ratio, low, high, r.target,
                    ratio <= r.target ? "ok" : "OVER");
    }
    std::printf("load average (1 min): %.2f before, %.2f after\n", loadBefore, LoadAverage());
    benchmark::Shutdown();
    return 0;
}
