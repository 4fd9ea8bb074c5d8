// One whole shot in each format, as the shot pipeline takes it: the screen into the work
// bitmap through the X11 layer (grab and conversion), then the BMP, GIF or JPEG file written
// out. Beside it, measured in the same run:
//   - the floor: one bare MIT-SHM grab of the same rectangle plus one raw write of its bytes;
//   - the JPEG writer compressing the same frame alone (what a JPEG shot cannot undercut);
//   - scrot writing a JPEG of the same rectangle, whole process (a peer the user might use);
//   - the BMP shots with their file written only once the whole picture is copied, and the
//     JPEG shot keeping its rows (the ways before).
// Every figure is wall-clock time, since the X server's share of a grab happens in its own
// process; each iteration keeps the best of a few runs, because the machines are shared and
// other programs slow single runs down.
//
// Needs an X server as large as the largest size: run it through
//   tests/e2e/with-rig.sh --no-wm --no-tray --size 3840x2160 bench_shot
// (on the default 1920x1080 rig the 3840x2160 figures are skipped).
#include "bench_support.h"
#include "gif/gif_image.h"
#include "imaging/bitmap.h"
#include "imaging/jpeg_image.h"
#include "imaging/row_progress.h"
#include "core/stream.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x11_error.h"
#include "ratio_report.h"
#include "rig_display.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

enum class Format { BMP256, BMPTrue, GIF, JPG };

constexpr int kRunsPerIteration = 5;

// The screen of this benchmark's size is shown; false (and the benchmark skipped) when the
// server's screen is too small for it.
bool Prepare(benchmark::State& state, int width, int height) {
    if (!Raw().Holds(width, height)) {
        state.SkipWithError("the X screen is smaller than this size (run the rig with --size 3840x2160)");
        return false;
    }
    Raw().Show(width, height);
    return true;
}

// The work objects live as long as the program, as the main window keeps them.
struct ShotObjects {
    TBitmap shotBitmap;
    TBitmap gifSource;
    TGIFImage gifImage;
    TJPEGImage jpegImage;
};

ShotObjects& Objects() {
    static ShotObjects objects;
    return objects;
}

// A shot as the pipeline takes it, or one step of it as it was before, for comparison.
enum class Way {
    AsThePipeline,
    RowsKept,          // a JPEG shot keeps its rows, whatever its size
    BmpAfterTheCopy,   // a BMP file is written once the whole picture is copied
};

// One shot as the pipeline takes it: size, pixel format, copy, encode, file. A GIF file is
// written while its rows are converted, as the pipeline does it; a JPEG file as it is
// compressed; a BMP file as its rows are made, from the bottom.
void TakeShot(Format format, int width, int height, const std::string& path, Way way = Way::AsThePipeline) {
    ShotObjects& o = Objects();
    o.shotBitmap.SetWidth(width);
    o.shotBitmap.SetHeight(height);
    o.shotBitmap.SetPixelFormat(format == Format::BMP256 || format == Format::GIF ? TPixelFormat::Bits8
                                                                                  : TPixelFormat::Bits24);
    if (format == Format::GIF) {
        RowProgress progress;
        Desktop().X11Screen().CopyRectAlongside({0, 0, width, height}, o.shotBitmap, {std::nullopt, &progress, [&] {
            o.gifSource = o.shotBitmap;
            o.gifImage.SetPaletteReduction(TGIFPaletteReduction::Halftone256);
            o.gifImage.SetDithering(TGIFDithering::NearestColour);
            o.gifImage.SetFrameCoding(TGIFFrameCoding::Lzw);
            o.gifImage.AssignFrom(&o.gifSource, &progress);
            TFileStream file(path, TFileStream::Mode::CreateOrTruncate);
            o.gifImage.SaveToStream(file);
        }});
        // As the pipeline does once the file is written.
        o.gifImage.Clear();
        o.gifSource = TBitmap();
        return;
    }
    if (format != Format::JPG && way != Way::BmpAfterTheCopy) {
        RowProgress progress(RowOrder::BottomFirst);
        Desktop().X11Screen().CopyRectAlongside({0, 0, width, height}, o.shotBitmap, {std::nullopt, &progress, [&] {
            TFileStream file(path, TFileStream::Mode::CreateOrTruncate);
            o.shotBitmap.SaveToStream(file, &progress);
        }});
        return;
    }
    Desktop().X11Screen().CopyRect({0, 0, width, height}, o.shotBitmap);
    if (format == Format::JPG) {
        o.jpegImage.SetDisplayFormat(TJPEGPixelFormat::jf24Bit);
        o.jpegImage.SetQuality(100);
        o.jpegImage.SetProgressive(true);
        o.jpegImage.SetDisplaySpeed(TJPEGPerformance::jpBestQuality);
        o.jpegImage.Assign(o.shotBitmap);
    }
    TFileStream file(path, TFileStream::Mode::CreateOrTruncate);
    if (format == Format::JPG)
        o.jpegImage.CompressToStream(file, way != Way::RowsKept && RowsGoBackWhileCompressed(o.shotBitmap));
    else
        o.shotBitmap.SaveToStream(file);
}

void BM_Floor(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    if (!Prepare(state, width, height)) return;
    ShmFrame frame(Raw().c(), std::size_t(width) * std::size_t(height) * 4);
    const std::string path = BenchFile("floor.raw");
    TimeBestOf(state, [&] {
        frame.Grab(Raw().Root(), width, height);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (write(fd, frame.Data(), frame.Bytes()) != ssize_t(frame.Bytes())) state.SkipWithError("short write");
        close(fd);
    }, kRunsPerIteration);
}

void BM_Shot(benchmark::State& state, Format format, Way way = Way::AsThePipeline) {
    const int width = int(state.range(0)), height = int(state.range(1));
    if (!Prepare(state, width, height)) return;
    const std::string path = BenchFile("shot");
    TakeShot(format, width, height, path, way);  // the first shot makes the colour table
    TimeBestOf(state, [&] { TakeShot(format, width, height, path, way); }, kRunsPerIteration);
}

void BM_JpegCompressAlone(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    if (!Prepare(state, width, height)) return;
    TBitmap frame;
    frame.SetWidth(width);
    frame.SetHeight(height);
    frame.SetPixelFormat(TPixelFormat::Bits24);
    Desktop().X11Screen().CopyRect({0, 0, width, height}, frame);
    TJPEGImage jpeg;
    jpeg.SetQuality(100);
    jpeg.SetProgressive(true);
    TimeBestOf(state, [&] {
        jpeg.Assign(frame);
        jpeg.Compress();
        benchmark::DoNotOptimize(jpeg.EncodedData()->data());
    }, kRunsPerIteration);
}

void BM_ScrotJpeg(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    if (!Prepare(state, width, height)) return;
    const std::string area = "0,0," + std::to_string(width) + "," + std::to_string(height);
    const std::string out = BenchFile("scrot.jpg");
    const char* argv[] = {"scrot", "--overwrite", "--quality", "100", "--autoselect", area.c_str(), out.c_str(), nullptr};
    TimeBestOf(state, [&] {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "scrot", nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("scrot did not run");
    }, kRunsPerIteration);
}

void RegisterForSize(const BenchSize& size) {
    RegisterManualTimedAt(
        {
            {"BM_Floor", BM_Floor},
            {"BM_ShotBMPTrue", [](benchmark::State& s) { BM_Shot(s, Format::BMPTrue); }},
            {"BM_ShotBMP256", [](benchmark::State& s) { BM_Shot(s, Format::BMP256); }},
            {"BM_ShotBMPTrueCopiedFirst", [](benchmark::State& s) { BM_Shot(s, Format::BMPTrue, Way::BmpAfterTheCopy); }},
            {"BM_ShotBMP256CopiedFirst", [](benchmark::State& s) { BM_Shot(s, Format::BMP256, Way::BmpAfterTheCopy); }},
            {"BM_ShotGIF", [](benchmark::State& s) { BM_Shot(s, Format::GIF); }},
            {"BM_ShotJPG", [](benchmark::State& s) { BM_Shot(s, Format::JPG); }},
            {"BM_ShotJPG_RowsKept", [](benchmark::State& s) { BM_Shot(s, Format::JPG, Way::RowsKept); }},
            {"BM_JpegCompressAlone", BM_JpegCompressAlone},
            {"BM_ScrotJpeg", BM_ScrotJpeg},
        },
        size, 1.0);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    try {
        Desktop();
    } catch (const X11Error& e) {
        std::fprintf(stderr, "%s (run through tests/e2e/with-rig.sh)\n", e.what());
        return 1;
    }
    if (!Raw().Connected()) return 1;
    for (const BenchSize& size : kBenchSizes) RegisterForSize(size);
    const std::vector<RatioSpec> ratios =
        RatioSpecsForSizes("/min_time:1.000/manual_time", [](const SizedNames& name) -> std::vector<RatioSpec> {
            const std::string size = name.size.InText();
            return {
                {"BMPTrue shot / floor (SHM grab + raw write) " + size, name("BM_ShotBMPTrue"), name("BM_Floor"), 1.3},
                {"BMP256 shot / floor (SHM grab + raw write) " + size, name("BM_ShotBMP256"), name("BM_Floor"), 2.0},
                {"BMPTrue shot written as its rows are made / after the whole copy " + size, name("BM_ShotBMPTrue"),
                 name("BM_ShotBMPTrueCopiedFirst"), 1.0},
                {"BMP256 shot written as its rows are made / after the whole copy " + size, name("BM_ShotBMP256"),
                 name("BM_ShotBMP256CopiedFirst"), 1.0},
                {"GIF shot / floor (SHM grab + raw write) " + size, name("BM_ShotGIF"), name("BM_Floor"), 5.0},
                {"GIF shot / scrot -q 100 JPEG process " + size, name("BM_ShotGIF"), name("BM_ScrotJpeg"), 1.0},
                {"JPG shot / (JPEG compression alone + floor) " + size, name("BM_ShotJPG"), name("BM_JpegCompressAlone"),
                 1.1, name("BM_Floor")},
                // The shot after one that gave its rows back writes into fresh pages.
                {"JPG shot / the same keeping its rows " + size, name("BM_ShotJPG"), name("BM_ShotJPG_RowsKept"), 1.05},
            };
        });
    const int result = RunBenchmarksWithRatios(ratios);
    std::filesystem::remove_all(BenchDir());
    return result;
}
