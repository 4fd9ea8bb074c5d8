// The screen-to-bitmap conversions and the BMP save, beside a memcpy of the same 32-bit
// frame and a raw write of the same bytes; on the desktop picture and on the busy one. The
// conversions split rows over two threads where the process may use two processors: run
// once more under `taskset -c 0` to see the one-processor figures. The conversions are also
// compared by the processor time of the whole process, which a loaded machine disturbs less.
#include "bench_support.h"
#include "imaging/bitmap.h"
#include "imaging/nearest_halftone.h"
#include "imaging/screen_copy.h"
#include "ratio_report.h"
#include "screen_picture.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <tuple>
#include <unistd.h>

namespace {

// Each size and kind is drawn once, on first request, and kept for the whole run, so later
// benchmarks work on the same pixels. Handing out a reference works because a std::map never moves
// its elements when others are added.
const ScreenPicture& Picture(int w, int h, ScreenKind kind = ScreenKind::Desktop) {
    static std::map<std::tuple<int, int, ScreenKind>, ScreenPicture> cache;
    auto key = std::make_tuple(w, h, kind);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, MakeScreenPicture(w, h, kind)).first;
    return it->second;
}

// Size and format are set before the copy, which covers the whole picture: source area and target
// rectangle both start at 0, 0. The caller gets a bitmap of its own, while the picture stays
// shared in the cache.
TBitmap ShotOf(const ScreenPicture& pic, TPixelFormat format) {
    TBitmap b;
    b.SetWidth(pic.width);
    b.SetHeight(pic.height);
    b.SetPixelFormat(format);
    CopyScreenToBitmap(b, {0, 0, pic.width, pic.height}, {pic.bgrx.data(), pic.Stride(), {0, 0, pic.width, pic.height}});
    return b;
}

// The target is allocated and zero-filled before the loop, so the timing holds the copying without
// the first touch of fresh memory.
void BM_MemcpyFrame(benchmark::State& state) {
    const ScreenPicture& pic = Picture(int(state.range(0)), int(state.range(1)));
    std::vector<std::uint8_t> to(pic.bgrx.size());
    for (auto _ : state) {
        std::memcpy(to.data(), pic.bgrx.data(), pic.bgrx.size());
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler assume that memory is observed here, so it cannot drop a copy that
        // the next round overwrites.
        benchmark::ClobberMemory();
    }
}

void Convert(benchmark::State& state, TPixelFormat format, ScreenKind kind = ScreenKind::Desktop) {
    const ScreenPicture& pic = Picture(int(state.range(0)), int(state.range(1)), kind);
    TBitmap b = ShotOf(pic, format);  // also warms the colour table for the 8-bit form
    // Borrows the cached picture's pixels without copying them; the cache outlives the benchmark.
    const ScreenPixels pixels{pic.bgrx.data(), pic.Stride(), {0, 0, pic.width, pic.height}};
    // Every round converts into the same bitmap, which keeps its set-up out of the figure.
    for (auto _ : state) {
        CopyScreenToBitmap(b, {0, 0, pic.width, pic.height}, pixels);
        benchmark::DoNotOptimize(b.Storage());
        benchmark::ClobberMemory();
    }
}
void BM_Convert24(benchmark::State& state) { Convert(state, TPixelFormat::Bits24); }
void BM_Convert8Warm(benchmark::State& state) { Convert(state, TPixelFormat::Bits8); }
void BM_Convert24Busy(benchmark::State& state) { Convert(state, TPixelFormat::Bits24, ScreenKind::Busy); }
void BM_Convert8WarmBusy(benchmark::State& state) { Convert(state, TPixelFormat::Bits8, ScreenKind::Busy); }

// What the first 8-bit shot of a run pays on top of a warm one: making the colour table.
void BM_MakeNearestTable(benchmark::State& state) {
    // A new table is built each round, since the shared one behind Get() would not show the cost
    // of making it. Get() is called only after the loop, for the counters.
    for (auto _ : state) {
        NearestHalftoneTable table;
        benchmark::DoNotOptimize(&table);
    }
    state.counters["listed_cells"] = double(NearestHalftoneTable::Get().ListedCellCount());
    state.counters["cells"] = double(NearestHalftoneTable::Get().CellCount());
}

void BM_RawWrite24(benchmark::State& state) {
    const ScreenPicture& pic = Picture(int(state.range(0)), int(state.range(1)));
    TBitmap b = ShotOf(pic, TPixelFormat::Bits24);
    const std::string path = BenchFile("raw.bin");
    // A BMP file has 54 bytes of headers (14 + 40) before its pixels. At 1920 x 1080 a 24-bit row
    // takes 5760 bytes, so the total is 6220800 + 54 = 6220854. The buffer holds zeros, as only
    // the amount written has to match.
    const std::size_t total = 54 + b.StorageSize();
    std::vector<std::uint8_t> bytes(total);
    for (auto _ : state) {
        // Truncating makes every round write the file from its beginning instead of over old
        // contents. If the open fails, the write returns -1 and is reported as a short write.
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

// Processor time is taken for the whole process, because the calling thread's own time would miss
// the work of a second conversion thread.
BENCHMARK(BM_MemcpyFrame)->Apply(Sizes)->MeasureProcessCPUTime();
BENCHMARK(BM_Convert24)->Apply(Sizes)->MeasureProcessCPUTime();
BENCHMARK(BM_Convert8Warm)->Apply(Sizes)->MeasureProcessCPUTime();
BENCHMARK(BM_Convert24Busy)->Apply(Sizes)->MeasureProcessCPUTime();
BENCHMARK(BM_Convert8WarmBusy)->Apply(Sizes)->MeasureProcessCPUTime();
// The table does not depend on a picture size, so this one takes no sizes and sets its clock and
// unit here.
BENCHMARK(BM_MakeNearestTable)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWrite24)->Apply(Sizes)->MeasureProcessCPUTime();
BENCHMARK(BM_SaveBmp24)->Apply(Sizes)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The suffix has to match what the registrations above add to the benchmark names, or the
    // results cannot be found by name.
    return RunBenchmarksWithRatios(RatioSpecsForSizes("/process_time/real_time", [](const SizedNames& name) -> std::vector<RatioSpec> {
        const std::string size = name.size.InName();
        const std::string table = "BM_MakeNearestTable/process_time/real_time";
        return {
            {"24-bit conversion / memcpy of frame " + size, name("BM_Convert24"), name("BM_MemcpyFrame"), 2.0},
            {"24-bit conversion / memcpy, busy screen " + size, name("BM_Convert24Busy"), name("BM_MemcpyFrame"), 2.0},
            {"warm 8-bit conversion / 24-bit conversion " + size, name("BM_Convert8Warm"), name("BM_Convert24"), 1.5},
            {"warm 8-bit / 24-bit conversion, busy screen " + size, name("BM_Convert8WarmBusy"), name("BM_Convert24Busy"), 1.5},
            {"colour table making / warm 8-bit conversion " + size, table, name("BM_Convert8Warm"), 1.0},
            {"BMP save / raw write of same bytes " + size, name("BM_SaveBmp24"), name("BM_RawWrite24"), 1.5},
            {"processor time: warm 8-bit / 24-bit conversion " + size, name("BM_Convert8Warm"), name("BM_Convert24"), 1.5,
             {}, Figure::ProcessorTime},
            {"processor time: the same, busy screen " + size, name("BM_Convert8WarmBusy"), name("BM_Convert24Busy"), 1.5,
             {}, Figure::ProcessorTime},
            {"processor time: 24-bit conversion / memcpy " + size, name("BM_Convert24"), name("BM_MemcpyFrame"), 2.0, {},
             Figure::ProcessorTime},
        };
    }));
}
