// The screen-to-bitmap conversions and the BMP save, beside a memcpy of the same 32-bit
// frame and a raw write of the same bytes.
#include "bench_support.h"
#include "imaging/bitmap.h"
#include "imaging/screen_copy.h"
#include "ratio_report.h"
#include "screen_picture.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>

namespace {

const ScreenPicture& Picture(int w, int h) {
    static std::map<std::pair<int, int>, ScreenPicture> cache;
    auto key = std::make_pair(w, h);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, MakeScreenPicture(w, h)).first;
    return it->second;
}

TBitmap ShotOf(const ScreenPicture& pic, TPixelFormat format) {
    TBitmap b;
    b.SetWidth(pic.width);
    b.SetHeight(pic.height);
    b.SetPixelFormat(format);
    CopyScreenToBitmap(b, {0, 0, pic.width, pic.height}, {pic.bgrx.data(), pic.Stride(), {0, 0, pic.width, pic.height}});
    return b;
}

void BM_MemcpyFrame(benchmark::State& state) {
    const ScreenPicture& pic = Picture(int(state.range(0)), int(state.range(1)));
    std::vector<std::uint8_t> to(pic.bgrx.size());
    for (auto _ : state) {
        std::memcpy(to.data(), pic.bgrx.data(), pic.bgrx.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void Convert(benchmark::State& state, TPixelFormat format) {
    const ScreenPicture& pic = Picture(int(state.range(0)), int(state.range(1)));
    TBitmap b = ShotOf(pic, format);  // also warms the colour table for the 8-bit form
    const ScreenPixels pixels{pic.bgrx.data(), pic.Stride(), {0, 0, pic.width, pic.height}};
    for (auto _ : state) {
        CopyScreenToBitmap(b, {0, 0, pic.width, pic.height}, pixels);
        benchmark::DoNotOptimize(b.Storage());
        benchmark::ClobberMemory();
    }
}
void BM_Convert24(benchmark::State& state) { Convert(state, TPixelFormat::Bits24); }
void BM_Convert8Warm(benchmark::State& state) { Convert(state, TPixelFormat::Bits8); }

void BM_RawWrite24(benchmark::State& state) {
    const ScreenPicture& pic = Picture(int(state.range(0)), int(state.range(1)));
    TBitmap b = ShotOf(pic, TPixelFormat::Bits24);
    const std::string path = BenchFile("raw.bin");
    const std::size_t total = 54 + b.StorageSize();
    std::vector<std::uint8_t> bytes(total);
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::write(fd, bytes.data(), total) != ssize_t(total)) state.SkipWithError("short write");
        ::close(fd);
    }
}

void BM_SaveBmp24(benchmark::State& state) {
    const ScreenPicture& pic = Picture(int(state.range(0)), int(state.range(1)));
    TBitmap b = ShotOf(pic, TPixelFormat::Bits24);
    const std::string path = BenchFile("shot.bmp");
    for (auto _ : state) b.SaveToFile(path);
}

BENCHMARK(BM_MemcpyFrame)->Apply(Sizes);
BENCHMARK(BM_Convert24)->Apply(Sizes);
BENCHMARK(BM_Convert8Warm)->Apply(Sizes);
BENCHMARK(BM_RawWrite24)->Apply(Sizes);
BENCHMARK(BM_SaveBmp24)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    return RunBenchmarksWithRatios(RatioSpecsForSizes("/real_time", [](const SizedNames& name) -> std::vector<RatioSpec> {
        const std::string size = name.size.InName();
        return {
            {"24-bit conversion / memcpy of frame " + size, name("BM_Convert24"), name("BM_MemcpyFrame"), 3.0},
            {"warm 8-bit conversion / 24-bit conversion " + size, name("BM_Convert8Warm"), name("BM_Convert24"), 2.0},
            {"BMP save / raw write of same bytes " + size, name("BM_SaveBmp24"), name("BM_RawWrite24"), 1.5},
        };
    }));
}
