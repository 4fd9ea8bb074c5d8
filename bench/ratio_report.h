// Runs the registered benchmarks and prints each figure beside its floor or peer, measured
// in the same run, as a ratio: the machines are shared, so only ratios compare.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Which figure of each benchmark a ratio compares.
enum class Figure {
    WallClock,  // per iteration, over the whole repetition
    // The processor time of the whole process (all its threads): on a loaded machine the wall
    // clock of work split over threads mostly measures how soon the second thread got a
    // processor.
    ProcessorTime,
    // The median of the single iterations' times (kept by IterationTimes): a few iterations
    // that another program held up on a shared machine do not move it.
    MedianIteration,
};

struct RatioSpec {
    std::string label;     // what is compared
    std::string measured;  // benchmark name of our figure
    std::string floor;     // benchmark name of the floor or peer
    double target;         // the ratio we aim to stay within
    std::string floorPlus = {};  // a second figure added to the floor, when it has two parts
    Figure figure = Figure::WallClock;
};

// Sets each iteration's time of a benchmark that times its iterations itself, and keeps them
// for the median.
class IterationTimes {
public:
    explicit IterationTimes(benchmark::State& state) : state_(state) {}
    void Set(double seconds);
    // Call after the loop: hands the median over to the report.
    void ReportMedian();

private:
    benchmark::State& state_;
    std::vector<double> seconds_;
};

// Call from main() after benchmark::Initialize. Returns 0.
int RunBenchmarksWithRatios(const std::vector<RatioSpec>& ratios);
