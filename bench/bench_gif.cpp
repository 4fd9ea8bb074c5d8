// The GIF encoder on the 8-bit indices of a realistic screen picture (and of the busy one),
// beside giflib's encoder on the same indices with the same 256-entry palette, both writing
// into memory.
#include "bench_support.h"
#include "gif/gif_image.h"
#include "imaging/bitmap.h"
#include "core/stream.h"
#include "ratio_report.h"
#include "screen_picture.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The shot as the pipeline hands it over: screen pixels reduced to the halftone palette.
const TBitmap& Shot8(int width, int height, ScreenKind kind) {
    static std::map<std::tuple<int, int, ScreenKind>, TBitmap> cache;
    auto key = std::make_tuple(width, height, kind);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, ScreenShot(width, height, kind, TPixelFormat::Bits8)).first;
    return it->second;
}

const TBitmap& ShotFor(const benchmark::State& state, ScreenKind kind) {
    return Shot8(int(state.range(0)), int(state.range(1)), kind);
}

// Assign the shot and save it, as a GIF shot does, into a memory stream that keeps its room.
void GifOurs(benchmark::State& state, ScreenKind kind) {
    const TBitmap& shot = ShotFor(state, kind);
    TGIFImage image;
    image.SetPaletteReduction(TGIFPaletteReduction::Halftone256);
    image.SetDithering(TGIFDithering::NearestColour);
    image.SetFrameCoding(TGIFFrameCoding::Lzw);
    TMemoryStream out;
    for (auto _ : state) {
        out.Clear();
        image.AssignFrom(&shot);
        image.SaveToStream(out);
        benchmark::DoNotOptimize(out.Bytes().data());
    }
    state.counters["out_bytes"] = double(out.Bytes().size());
}

int AppendToVector(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

// giflib's encoder: one frame, the halftone palette as its local colour map, rows top first.
void GifGiflib(benchmark::State& state, ScreenKind kind) {
    const TBitmap& shot = ShotFor(state, kind);
    const int width = shot.Width(), height = shot.Height();
    // EGifPutLine masks the pixels in place, so it gets its own copy of the indices.
    std::vector<GifPixelType> indices(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) std::memcpy(&indices[std::size_t(y) * std::size_t(width)], shot.ScanLine(y), std::size_t(width));
    GifColorType colors[256];
    for (int i = 0; i < 256; ++i) {
        const RGBQuad& q = (*shot.ColorTable())[std::size_t(i)];
        colors[i] = {q.red, q.green, q.blue};
    }
    ColorMapObject* palette = GifMakeMapObject(256, colors);
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        out.clear();
        int error = 0;
        GifFileType* gif = EGifOpen(&out, AppendToVector, &error);
        bool ok = gif && EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_OK &&
                  EGifPutImageDesc(gif, 0, 0, width, height, false, palette) == GIF_OK;
        for (int y = 0; ok && y < height; ++y)
            ok = EGifPutLine(gif, &indices[std::size_t(y) * std::size_t(width)], width) == GIF_OK;
        if (gif && EGifCloseFile(gif, &error) != GIF_OK) ok = false;
        if (!ok) state.SkipWithError("giflib failed");
        benchmark::DoNotOptimize(out.data());
    }
    GifFreeMapObject(palette);
    state.counters["out_bytes"] = double(out.size());
}

void BM_GifOurs(benchmark::State& state) { GifOurs(state, ScreenKind::Desktop); }
void BM_GifGiflib(benchmark::State& state) { GifGiflib(state, ScreenKind::Desktop); }
void BM_GifOursBusy(benchmark::State& state) { GifOurs(state, ScreenKind::Busy); }
void BM_GifGiflibBusy(benchmark::State& state) { GifGiflib(state, ScreenKind::Busy); }

BENCHMARK(BM_GifOurs)->Apply(Sizes);
BENCHMARK(BM_GifGiflib)->Apply(Sizes);
BENCHMARK(BM_GifOursBusy)->Apply(Sizes);
BENCHMARK(BM_GifGiflibBusy)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    return RunBenchmarksWithRatios(RatioSpecsForSizes("/real_time", [](const SizedNames& name) -> std::vector<RatioSpec> {
        const std::string size = name.size.InName();
        return {{"GIF encode / giflib encode " + size, name("BM_GifOurs"), name("BM_GifGiflib"), 1.0},
                {"GIF encode / giflib encode, busy screen " + size, name("BM_GifOursBusy"), name("BM_GifGiflibBusy"), 1.0},
                {"processor time: GIF encode / giflib encode " + size, name("BM_GifOurs"), name("BM_GifGiflib"), 1.0, {},
                 Figure::ProcessorTime},
                {"processor time: the same, busy screen " + size, name("BM_GifOursBusy"), name("BM_GifGiflibBusy"), 1.0, {},
                 Figure::ProcessorTime}};
    }));
}
