#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

// Passes everything on to the console reporter and keeps each benchmark's time per iteration.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int RunBenchmarksWithRatios(const std::vector<RatioSpec>& ratios) {
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-58s %10s %8s\n", "ratio (ours / floor or peer, same run)", "ratio", "target");
    for (const RatioSpec& r : ratios) {
        auto a = reporter.seconds.find(r.measured), b = reporter.seconds.find(r.floor);
        if (a == reporter.seconds.end() || b == reporter.seconds.end() || b->second <= 0) continue;
        const double ratio = a->second / b->second;
        std::printf("%-58s %10.2f %8.2f %s\n", r.label.c_str(), ratio, r.target, ratio <= r.target ? "ok" : "OVER");
    }
    benchmark::Shutdown();
    return 0;
}
