// The search for the next free shot name in a folder that already holds 0, 1,000 and 9,000
// shots, beside a bare read of the same folder (opendir and readdir to the end): the search
// should cost one read of the folder, however many shots it holds.
#include "forms/shot_files.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <dirent.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kFolderSizes[] = {0, 1000, 9000};

// A folder of `count` shots, shot0000 on, in the three formats in turn.
std::string FolderWithShots(int count) {
    const std::string folder = BenchFile("shots" + std::to_string(count)) + "/";
    if (std::filesystem::exists(folder)) return folder;
    std::filesystem::create_directory(folder);
    const char* const extensions[] = {".BMP", ".JPG", ".GIF"};
    for (int n = 0; n < count; ++n) std::ofstream(folder + "shot" + FormatShotNumber(std::uint16_t(n)) + extensions[n % 3]);
    return folder;
}

void BM_NextFreeShotNumber(benchmark::State& state) {
    const std::string folder = FolderWithShots(int(state.range(0)));
    for (auto _ : state) {
        std::optional<std::uint16_t> n = NextFreeShotNumber(folder);
        if (n != state.range(0)) state.SkipWithError("the search found another number");
        benchmark::DoNotOptimize(n);
    }
}

void BM_BareFolderRead(benchmark::State& state) {
    const std::string folder = FolderWithShots(int(state.range(0)));
    for (auto _ : state) {
        DIR* listing = ::opendir(folder.c_str());
        int entries = 0;
        while (const dirent* entry = ::readdir(listing)) benchmark::DoNotOptimize(entry->d_name[0] + ++entries);
        ::closedir(listing);
    }
}

void Folders(benchmark::internal::Benchmark* b) {
    for (const int count : kFolderSizes) b->Arg(count);
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_NextFreeShotNumber)->Apply(Folders);
BENCHMARK(BM_BareFolderRead)->Apply(Folders);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<RatioSpec> ratios;
    for (const int count : kFolderSizes) {
        const std::string files = std::to_string(count);
        ratios.push_back({"next free name / bare folder read, " + files + " shots",
                          "BM_NextFreeShotNumber/" + files, "BM_BareFolderRead/" + files, 2.0});
    }
    const int status = RunBenchmarksWithRatios(ratios);
    std::filesystem::remove_all(BenchDir());
    return status;
}
