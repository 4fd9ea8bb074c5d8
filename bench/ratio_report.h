// Runs the registered benchmarks and prints each figure beside its floor or peer, measured
// in the same run, as a ratio: the machines are shared, so only ratios compare.
#pragma once

#include <string>
#include <vector>

struct RatioSpec {
    std::string label;     // what is compared
    std::string measured;  // benchmark name of our figure
    std::string floor;     // benchmark name of the floor or peer
    double target;         // the ratio we aim to stay within
    std::string floorPlus = {};  // a second figure added to the floor, when it has two parts
    // Compare the processor time of the whole process (all its threads) instead of the wall
    // clock: on a loaded machine the wall clock of work split over threads mostly measures
    // how soon the second thread got a processor.
    bool processorTime = false;
};

// Call from main() after benchmark::Initialize. Returns 0.
int RunBenchmarksWithRatios(const std::vector<RatioSpec>& ratios);
