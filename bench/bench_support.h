// What the benchmark programs share beside the screen picture and the ratio report: a
// temporary folder for the files they write, the two screen sizes every figure is taken at,
// and the ratio lines spelled once for each of those sizes.
#pragma once

#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A fresh folder under /tmp, made on first use and kept for the whole run.
const std::string& BenchDir();
// A file of that name in BenchDir().
std::string BenchFile(const std::string& name);

// The screen sizes measured: a common one and a large one.
struct BenchSize {
    int width;
    int height;
    // As benchmark names spell it: "1920/1080".
    std::string InName() const;
    // As people write it: "1920x1080".
    std::string InText() const;
};
inline constexpr BenchSize kBenchSizes[] = {{1920, 1080}, {3840, 2160}};

// Apply() to a benchmark: both sizes, wall-clock time, in milliseconds.
void Sizes(benchmark::internal::Benchmark* b);

// One size's benchmark names, each ending in `suffix` (how the run options spell themselves,
// e.g. "/real_time").
struct SizedNames {
    BenchSize size;
    std::string suffix;
    // "BM_X/1920/1080" + suffix.
    std::string operator()(const std::string& benchmark) const;
};

// The ratio lines `forSize` spells for one size, gathered for each of kBenchSizes in turn.
std::vector<RatioSpec> RatioSpecsForSizes(const std::string& suffix,
                                          const std::function<std::vector<RatioSpec>(const SizedNames&)>& forSize);

// Registers each benchmark at one size, with manual timing and this least time; a size's
// figures are then measured one right after the other, so that a change in the machine's
// load between them stays small.
using NamedBenchmark = std::pair<std::string, std::function<void(benchmark::State&)>>;
void RegisterManualTimedAt(const std::vector<NamedBenchmark>& benchmarks, const BenchSize& size, double minTime);

// Times `work` by wall clock for each iteration of `state`, reporting the best of `runs` runs
// (the machines are shared: other programs slow single runs down). For manual timing.
void TimeBestOf(benchmark::State& state, const std::function<void()>& work, int runs);
// The same for runs that time themselves (their seconds, or nothing when one failed: the
// benchmark then stops with `failure`).
void TimeBestOfTimedRuns(benchmark::State& state, const std::function<std::optional<double>()>& timedRun, int runs,
                         const char* failure);
