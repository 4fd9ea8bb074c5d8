// The JPEG writer compressing a screen picture into memory, beside a bare libjpeg-turbo
// compression with the same parameters on the same rows (the floor: the library's own work)
// and beside the library's cjpeg program with the same settings on a PPM of the same
// picture (a peer, whole process). The machines are shared and often loaded, so every figure
// is CPU time: of the compressing thread, or of the whole cjpeg process (user + system); and
// each iteration reports the best of a few runs, as other programs on the same cores still
// slow single runs down by a fifth and more.
#include "bench_support.h"
#include "imaging/bitmap.h"
#include "imaging/jpeg_image.h"
#include "imaging/screen_copy.h"
#include "ratio_report.h"
#include "screen_picture.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <utility>
#include <vector>

#include <jpeglib.h>

extern char** environ;

namespace {

constexpr int kQuality = 100;

TBitmap Shot(int width, int height) {
    static std::map<std::pair<int, int>, TBitmap> cache;
    auto [it, fresh] = cache.try_emplace({width, height});
    if (fresh) {
        const ScreenPicture pic = MakeScreenPicture(width, height);
        TBitmap& b = it->second;
        b.SetWidth(width);
        b.SetHeight(height);
        b.SetPixelFormat(TPixelFormat::Bits24);
        CopyScreenToBitmap(b, {0, 0, width, height}, {pic.bgrx.data(), pic.Stride(), {0, 0, width, height}});
    }
    return it->second;
}

std::vector<std::uint8_t> OurFile(const TBitmap& shot) {
    TJPEGImage jpeg;
    jpeg.SetQuality(kQuality);
    jpeg.SetProgressive(true);
    jpeg.Assign(shot);
    jpeg.Compress();
    return *jpeg.EncodedData();
}

// libjpeg-turbo alone: its own memory destination, the writer's parameters, the bitmap's
// rows. The library's standard error handling ends the process, which a benchmark can afford.
std::vector<std::uint8_t> BareFile(const TBitmap& shot) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(shot.Width());
    cinfo.image_height = JDIMENSION(shot.Height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    cinfo.dct_method = JDCT_FLOAT;
    jpeg_set_quality(&cinfo, kQuality, TRUE);
    jpeg_simple_progression(&cinfo);
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(shot.ScanLine(JDIMENSION(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<std::uint8_t> file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

void WritePpm(const TBitmap& shot, const std::string& path) {
    std::ofstream ppm(path, std::ios::binary);
    ppm << "P6\n" << shot.Width() << " " << shot.Height() << "\n255\n";
    std::vector<char> row(std::size_t(shot.Width()) * 3);
    for (int y = 0; y < shot.Height(); ++y) {
        const std::uint8_t* p = shot.ScanLine(y);
        for (std::size_t x = 0; x < std::size_t(shot.Width()); ++x) {
            row[3 * x] = char(p[3 * x + 2]);
            row[3 * x + 1] = char(p[3 * x + 1]);
            row[3 * x + 2] = char(p[3 * x]);
        }
        ppm.write(row.data(), std::streamsize(row.size()));
    }
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

constexpr int kRunsPerIteration = 3;

// The least CPU time of a few runs of `run`, which returns its own seconds (negative: failed).
template <typename Run>
double BestOf(Run run) {
    double best = -1;
    for (int i = 0; i < kRunsPerIteration; ++i) {
        const double seconds = run();
        if (seconds < 0) return seconds;
        if (best < 0 || seconds < best) best = seconds;
    }
    return best;
}

// CPU seconds of the calling thread spent in `work`.
template <typename Work>
double ThreadCpuSecondsOf(Work work) {
    const double start = ThreadCpuSeconds();
    work();
    return ThreadCpuSeconds() - start;
}

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; }

// Runs cjpeg to its end and returns its CPU seconds; a negative value if it could not be
// started or failed.
double RunCjpeg(const std::string& in, const std::string& out) {
    const std::string quality = std::to_string(kQuality);
    const char* argv[] = {"cjpeg",     "-quality", quality.c_str(), "-baseline", "-progressive", "-optimize",
                          "-dct",      "float",    "-outfile",      out.c_str(), in.c_str(),     nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "cjpeg", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

void BM_JpegOurs(benchmark::State& state) {
    const TBitmap shot = Shot(int(state.range(0)), int(state.range(1)));
    TJPEGImage jpeg;
    jpeg.SetQuality(kQuality);
    jpeg.SetProgressive(true);
    for (auto _ : state)
        state.SetIterationTime(BestOf([&] {
            return ThreadCpuSecondsOf([&] {
                jpeg.Assign(shot);
                jpeg.Compress();
                benchmark::DoNotOptimize(jpeg.EncodedData()->data());
            });
        }));
    state.counters["bytes"] = double(jpeg.EncodedData()->size());
}

void BM_JpegBareLibrary(benchmark::State& state) {
    const TBitmap shot = Shot(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        state.SetIterationTime(
            BestOf([&] { return ThreadCpuSecondsOf([&] { benchmark::DoNotOptimize(BareFile(shot)); }); }));
    // The comparison only means something if both make the same file.
    if (BareFile(shot) != OurFile(shot)) state.SkipWithError("the writer's file differs from the bare library's");
}

void BM_JpegCjpegProcess(benchmark::State& state) {
    const TBitmap shot = Shot(int(state.range(0)), int(state.range(1)));
    const std::string in = BenchFile("shot.ppm"), out = BenchFile("cjpeg.jpg");
    WritePpm(shot, in);
    for (auto _ : state) {
        const double seconds = BestOf([&] { return RunCjpeg(in, out); });
        if (seconds < 0) {
            state.SkipWithError("cjpeg (libjpeg-turbo-progs) did not run");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void RegisterForSize(const BenchSize& size) {
    RegisterManualTimedAt({{"BM_JpegBareLibrary", BM_JpegBareLibrary},
                           {"BM_JpegOurs", BM_JpegOurs},
                           {"BM_JpegCjpegProcess", BM_JpegCjpegProcess}},
                          size, 2.0);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const BenchSize& size : kBenchSizes) RegisterForSize(size);
    return RunBenchmarksWithRatios(
        RatioSpecsForSizes("/min_time:2.000/manual_time", [](const SizedNames& name) -> std::vector<RatioSpec> {
            const std::string size = name.size.InName();
            return {
                {"JPEG writer / bare libjpeg-turbo " + size, name("BM_JpegOurs"), name("BM_JpegBareLibrary"), 1.05},
                {"JPEG writer / cjpeg process " + size, name("BM_JpegOurs"), name("BM_JpegCjpegProcess"), 1.0},
            };
        }));
}
