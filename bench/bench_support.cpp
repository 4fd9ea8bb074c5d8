#include "bench_support.h"

#include <algorithm>
#include <chrono>

#include <stdlib.h>

const std::string& BenchDir() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/pictavan-bench-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return dir;
}

std::string BenchFile(const std::string& name) { return BenchDir() + "/" + name; }

std::string BenchSize::InName() const { return std::to_string(width) + "/" + std::to_string(height); }

std::string BenchSize::InText() const { return std::to_string(width) + "x" + std::to_string(height); }

void Sizes(benchmark::internal::Benchmark* b) {
    for (const BenchSize& size : kBenchSizes) b->Args({size.width, size.height});
    b->UseRealTime()->Unit(benchmark::kMillisecond);
}

std::string SizedNames::operator()(const std::string& benchmark) const {
    return benchmark + "/" + size.InName() + suffix;
}

std::vector<RatioSpec> RatioSpecsForSizes(const std::string& suffix,
                                          const std::function<std::vector<RatioSpec>(const SizedNames&)>& forSize) {
    std::vector<RatioSpec> ratios;
    for (const BenchSize& size : kBenchSizes) {
        std::vector<RatioSpec> sized = forSize({size, suffix});
        ratios.insert(ratios.end(), sized.begin(), sized.end());
    }
    return ratios;
}

void RegisterManualTimedAt(const std::vector<NamedBenchmark>& benchmarks, const BenchSize& size, double minTime) {
    for (const auto& [name, function] : benchmarks)
        benchmark::RegisterBenchmark(name.c_str(), function)
            ->Args({size.width, size.height})
            ->UseManualTime()
            ->MinTime(minTime)
            ->Unit(benchmark::kMillisecond);
}

void TimeBestOfTimedRuns(benchmark::State& state, const std::function<std::optional<double>()>& timedRun, int runs,
                         const char* failure) {
    for (auto _ : state) {
        std::optional<double> best;
        for (int i = 0; i < runs; ++i) {
            const std::optional<double> seconds = timedRun();
            if (!seconds) {
                state.SkipWithError(failure);
                return;
            }
            best = std::min(best.value_or(*seconds), *seconds);
        }
        state.SetIterationTime(*best);
    }
}

void TimeBestOf(benchmark::State& state, const std::function<void()>& work, int runs) {
    TimeBestOfTimedRuns(state, [&]() -> std::optional<double> {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }, runs, "");
}
