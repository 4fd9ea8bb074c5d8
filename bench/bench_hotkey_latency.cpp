// How long a user waits for a shot: from the Print key going down (pressed through XTest, as
// the keyboard would) to the shot file closed by the running program, which waits in the tray
// as it usually does. One program per format, whole screen at 1920 x 1080, the realistic
// screen picture on the root (PICTAVAN_BENCH_SCREEN=busy: the busy one). Beside it, measured
// in the same run, the floor: one bare MIT-SHM grab of the same screen plus one raw write of
// its bytes (for JPG, plus the JPEG compression of the same picture alone); and the first
// press after a start beside the later ones.
//
// Also `pictavan --shot` asking the same program in the tray, from the command's start to the
// closed BMP True file, beside the whole run of scrot writing a JPEG of the same screen: the
// asking command must not pay for a program's start with windows.
//
// And the program's start to its tray icon, with and without what it prepares for the first
// shot.
//
// The figures are steady-state ones (the program has taken a shot before), wall-clock time,
// the mean of the presses. Needs the full rig, tray host included:
//   tests/e2e/with-rig.sh bench_hotkey_latency
#include "imaging/bitmap.h"
#include "imaging/jpeg_image.h"
#include "program_in_tray.h"
#include "ratio_report.h"
#include "rig_display.h"
#include "screen_picture.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = BenchClock;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr xcb_keysym_t kPrintKeysym = 0xff61;
constexpr int kPresses = 20;
constexpr int kFloorRuns = 50;
constexpr int kJpegRuns = 10;
constexpr int kFirstPresses = 3;
constexpr int kStarts = 8;
constexpr auto kUserAfterStart = std::chrono::milliseconds(2000);
constexpr const char* kNoPreparation = "PICTAVAN_NO_SHOT_PREPARATION";

struct Format {
    const char* key;        // its flag in the settings file
    const char* extension;
    double target;          // the ratio to the floor we aim to stay within
};
// The bitmaps are a grab, a conversion and a write, as the floor is, and the key's road to
// the program should add little. GIF is bound by its encoder (bench_gif measures it); JPEG
// by its compression, so its floor also holds the compression of the same picture alone.
const Format kFormats[] = {
    {"BMPTrue", ".BMP", 1.3}, {"BMP256", ".BMP", 2.0}, {"GIF", ".GIF", 5.0}, {"JPG", ".JPG", 1.1}};
// The first shot after the start may pay for what is made once; no more than one warm shot.
constexpr double kFirstShotTarget = 2.0;
// What is made for the first shot must not hold up the start a user notices: 50 ms of a
// start of about a second.
constexpr double kStartTarget = 1.05;
// Asking the running program must cost well under a whole grabbing program's run.
constexpr double kShotCommandTarget = 0.5;

// Our own connection: the picture on the root, the key presses and the floor's grabs.
class Display {
public:
    bool Usable() const { return rig_.Connected() && rig_.Holds(kWidth, kHeight); }
    xcb_connection_t* c() const { return rig_.c(); }
    xcb_window_t Root() const { return rig_.Root(); }

    void ShowPicture() { rig_.Show(kWidth, kHeight); }

    xcb_keycode_t PrintKeycode() {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c());
        xcb_keycode_t* codes = symbols ? xcb_key_symbols_get_keycode(symbols, kPrintKeysym) : nullptr;
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        if (symbols) xcb_key_symbols_free(symbols);
        return code;
    }

    // Down and up, as one press; the time is taken as the requests leave.
    Clock::time_point PressKey(xcb_keycode_t keycode) {
        xcb_test_fake_input(c(), XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, Root(), 0, 0, 0);
        xcb_test_fake_input(c(), XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, Root(), 0, 0, 0);
        const Clock::time_point sent = Clock::now();
        xcb_flush(c());
        return sent;
    }

private:
    RigDisplay rig_;
};

Display& X() {
    static Display display;
    return display;
}

// The program of this format, with its presses of Print.
class RunningProgram : public ProgramInTray {
public:
    explicit RunningProgram(const Format& format) : ProgramInTray(format.key, format.extension) {}

    // In the tray: its icon is the one visible window of its class, the main window hidden.
    bool WaitUntilInTray() {
        const std::string pid = std::to_string(Pid());
        return WaitUntil([&] {
            const bool mainShown =
                !ToolOutput({"xdotool", "search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Orvik Pictavan$"})
                     .empty();
            const bool classShown =
                !ToolOutput({"xdotool", "search", "--all", "--onlyvisible", "--pid", pid, "--classname", "pictavan"})
                     .empty();
            return !mainShown && classShown;
        });
    }

    // One press of Print; the time until the shot file was closed, or nothing.
    std::optional<double> PressAndTime(xcb_keycode_t print) {
        return AskAndTime([print] { return X().PressKey(print); });
    }
};

void BM_Floor(benchmark::State& state) {
    ShmFrame frame(X().c(), std::size_t(kWidth) * kHeight * 4);
    char pattern[] = "/tmp/pictavan-latency-floor-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    const std::string path = (folder / "floor.raw").string();
    IterationTimes times(state);
    for (auto _ : state) {
        // A new file each time, as each shot is.
        unlink(path.c_str());
        const Clock::time_point start = Clock::now();
        frame.Grab(X().Root(), kWidth, kHeight);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (write(fd, frame.Data(), frame.Bytes()) != ssize_t(frame.Bytes())) state.SkipWithError("short write");
        close(fd);
        times.Set(std::chrono::duration<double>(Clock::now() - start).count());
    }
    times.ReportMedian();
    fs::remove_all(folder);
}

void BM_PrintToFileInTray(benchmark::State& state, const Format& format) {
    const xcb_keycode_t print = X().PrintKeycode();
    RunningProgram program(format);
    if (!print || !program.WaitUntilInTray()) {
        state.SkipWithError("the program did not reach the tray (is the rig's tray host running?)");
        return;
    }
    if (!program.PressAndTime(print)) {  // the first shot is measured on its own (BM_FirstPrintInTray)
        state.SkipWithError("no shot file after Print");
        return;
    }
    IterationTimes times(state);
    for (auto _ : state) {
        const std::optional<double> seconds = program.PressAndTime(print);
        if (!seconds) {
            state.SkipWithError("no shot file after Print");
            return;
        }
        times.Set(*seconds);
    }
    times.ReportMedian();
}

// The first press after the program reached the tray, each time in a program of its own. A
// user's first press comes a moment after the icon appeared, once the program has prepared
// for it (a second after its window was first painted).
void BM_FirstPrintInTray(benchmark::State& state, const Format& format) {
    const xcb_keycode_t print = X().PrintKeycode();
    for (auto _ : state) {
        RunningProgram program(format);
        const bool inTray = program.WaitUntilInTray();
        std::this_thread::sleep_for(kUserAfterStart);
        const std::optional<double> seconds = print && inTray ? program.PressAndTime(print) : std::nullopt;
        if (!seconds) {
            state.SkipWithError("no shot file after the first Print");
            return;
        }
        state.SetIterationTime(*seconds);
    }
}

// From the program's start to its icon in the tray, with what it prepares for the first shot
// right after the start, or without it (switched off by the environment): what the
// preparation adds to the start.
void BM_StartToTray(benchmark::State& state, bool prepared) {
    const Format& format = kFormats[1];  // 8-bit: the most to prepare
    for (auto _ : state) {
        if (!prepared) setenv(kNoPreparation, "1", 1);
        RunningProgram program(format);
        unsetenv(kNoPreparation);
        if (!program.WaitUntilInTray()) {
            state.SkipWithError("the program did not reach the tray (is the rig's tray host running?)");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - program.StartedAt()).count());
    }
}

// pictavan --shot to the program in the tray, BMP True; the first shot is left out, as for Print.
void BM_ShotCommandToFileInTray(benchmark::State& state) {
    RunningProgram program(kFormats[0]);
    if (!program.WaitUntilInTray() || !program.ShotCommandAndTime()) {
        state.SkipWithError("pictavan --shot gave no shot file (are the rig's tray host and session bus running?)");
        return;
    }
    for (auto _ : state) {
        const std::optional<double> seconds = program.ShotCommandAndTime();
        if (!seconds) {
            state.SkipWithError("no shot file after pictavan --shot");
            return;
        }
        state.SetIterationTime(*seconds);
    }
}

// The peer: the whole run of scrot writing a JPEG of the whole screen, a new file each time.
void BM_ScrotJpeg(benchmark::State& state) {
    char pattern[] = "/tmp/pictavan-scrot-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    const std::string path = (folder / "scrot.jpg").string();
    for (auto _ : state) {
        unlink(path.c_str());
        const Clock::time_point start = Clock::now();
        if (!RunQuietly({"scrot", path})) {
            state.SkipWithError("scrot did not run");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    fs::remove_all(folder);
}

// The JPEG compression of the same picture alone, as a JPG shot sets it up: what that shot
// cannot undercut.
void BM_JpegCompressAlone(benchmark::State& state) {
    const TBitmap frame = ScreenShot(kWidth, kHeight, RigScreenKind(), TPixelFormat::Bits24);
    TJPEGImage jpeg;
    jpeg.SetDisplayFormat(TJPEGPixelFormat::jf24Bit);
    jpeg.SetQuality(100);
    jpeg.SetProgressive(true);
    jpeg.SetDisplaySpeed(TJPEGPerformance::jpBestQuality);
    IterationTimes times(state);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        jpeg.Assign(frame);
        jpeg.Compress();
        benchmark::DoNotOptimize(jpeg.EncodedData()->data());
        times.Set(std::chrono::duration<double>(Clock::now() - start).count());
    }
    times.ReportMedian();
}

std::string Name(const std::string& benchmark, int iterations) {
    return benchmark + "/iterations:" + std::to_string(iterations) + "/manual_time";
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!X().Usable()) {
        std::fprintf(stderr, "needs an X server of at least %dx%d with a tray host: run through tests/e2e/with-rig.sh\n",
                     kWidth, kHeight);
        return 1;
    }
    X().ShowPicture();
    // Each format's presses right after a floor of their own, so that a change in the
    // machine's load between the two stays small.
    std::vector<RatioSpec> ratios;
    for (const Format& format : kFormats) {
        const std::string floor = std::string("BM_Floor_before_") + format.key;
        const std::string print = std::string("BM_PrintToFileInTray_") + format.key;
        benchmark::RegisterBenchmark(floor.c_str(), BM_Floor)
            ->UseManualTime()
            ->Iterations(kFloorRuns)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(print.c_str(), [&format](benchmark::State& s) { BM_PrintToFileInTray(s, format); })
            ->UseManualTime()
            ->Iterations(kPresses)
            ->Unit(benchmark::kMillisecond);
        const bool jpeg = std::string(format.key) == "JPG";
        if (jpeg)
            benchmark::RegisterBenchmark("BM_JpegCompressAlone", BM_JpegCompressAlone)
                ->UseManualTime()
                ->Iterations(kJpegRuns)
                ->Unit(benchmark::kMillisecond);
        const std::string label = std::string("Print to ") + format.key + " file, in the tray / floor" +
                                  (jpeg ? " + JPEG compression alone" : "");
        const std::string compression = jpeg ? Name("BM_JpegCompressAlone", kJpegRuns) : std::string();
        ratios.push_back(
            {label + " 1920x1080", Name(print, kPresses), Name(floor, kFloorRuns), format.target, compression});
        ratios.push_back({label + ", medians", Name(print, kPresses), Name(floor, kFloorRuns), format.target,
                          compression, Figure::MedianIteration});
        const std::string first = std::string("BM_FirstPrintInTray_") + format.key;
        benchmark::RegisterBenchmark(first.c_str(), [&format](benchmark::State& s) { BM_FirstPrintInTray(s, format); })
            ->UseManualTime()
            ->Iterations(kFirstPresses)
            ->Unit(benchmark::kMillisecond);
        ratios.push_back({std::string("first Print to ") + format.key + " file after the start / a later one",
                          Name(first, kFirstPresses), Name(print, kPresses), kFirstShotTarget});
    }
    // The two starts one right after the other, so that the machine's load changes little.
    for (const bool prepared : {false, true})
        benchmark::RegisterBenchmark(prepared ? "BM_StartToTray" : "BM_StartToTray_Unprepared",
                                     [prepared](benchmark::State& s) { BM_StartToTray(s, prepared); })
            ->UseManualTime()
            ->Iterations(kStarts)
            ->Unit(benchmark::kMillisecond);
    ratios.push_back({"start to the tray icon, with the first shot prepared / without", Name("BM_StartToTray", kStarts),
                      Name("BM_StartToTray_Unprepared", kStarts), kStartTarget});
    // The asking command right after its peer, as the presses after their floor.
    benchmark::RegisterBenchmark("BM_ScrotJpeg", BM_ScrotJpeg)
        ->UseManualTime()
        ->Iterations(kPresses)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ShotCommandToFileInTray_BMPTrue", BM_ShotCommandToFileInTray)
        ->UseManualTime()
        ->Iterations(kPresses)
        ->Unit(benchmark::kMillisecond);
    ratios.push_back({"pictavan --shot to BMPTrue file, in the tray / scrot JPEG 1920x1080",
                      Name("BM_ShotCommandToFileInTray_BMPTrue", kPresses), Name("BM_ScrotJpeg", kPresses),
                      kShotCommandTarget});
    return RunBenchmarksWithRatios(ratios);
}
