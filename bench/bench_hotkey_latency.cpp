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
// The figures are steady-state ones (the program has taken a shot before), wall-clock time,
// the mean of the presses. Needs the full rig, tray host included:
//   tests/e2e/with-rig.sh bench_hotkey_latency
#include "imaging/bitmap.h"
#include "imaging/jpeg_image.h"
#include "imaging/screen_copy.h"
#include "ratio_report.h"
#include "rig_display.h"
#include "screen_picture.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr xcb_keysym_t kPrintKeysym = 0xff61;
constexpr auto kAnswerTimeout = std::chrono::seconds(20);
// After a file is closed the program still previews and counts the shot; a press before it
// is ready again would be dropped, as any press during a shot is. On a busy machine, and
// after the first shot of a run above all, that takes a few hundred milliseconds.
constexpr auto kSettleAfterShot = std::chrono::milliseconds(500);
constexpr int kPresses = 20;
constexpr int kFloorRuns = 50;
constexpr int kJpegRuns = 10;
constexpr int kFirstPresses = 3;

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
// Asking the running program must cost well under a whole grabbing program's run.
constexpr double kShotCommandTarget = 0.5;

fs::path BuiltProgram() {
    const char* fromEnvironment = std::getenv("PICTAVAN_PROGRAM");
    return fromEnvironment && *fromEnvironment ? fs::path(fromEnvironment) : fs::path(PICTAVAN_PROGRAM);
}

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

// Starts a command, looked up on PATH, with the given file actions; its pid, or 0.
pid_t Spawn(const std::vector<std::string>& argv, const posix_spawn_file_actions_t* actions) {
    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    for (std::string& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawnp(&pid, pointers[0], actions, nullptr, pointers.data(), environ) == 0 ? pid : 0;
}

// Runs a command-line tool; its standard output.
std::string ToolOutput(const std::vector<std::string>& argv) {
    int ends[2];
    if (pipe(ends) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    // A window that goes away between the search and its look at it makes xdotool complain.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const pid_t pid = Spawn(argv, &actions);
    const bool spawned = pid > 0;
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    std::string output;
    char buffer[512];
    for (ssize_t n; spawned && (n = read(ends[0], buffer, sizeof buffer)) > 0;) output.append(buffer, std::size_t(n));
    close(ends[0]);
    if (spawned) waitpid(pid, nullptr, 0);
    return output;
}

// Starts a command with its output thrown away and waits for it; false when it did not
// run or did not end with 0.
bool RunQuietly(const std::vector<std::string>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const pid_t pid = Spawn(argv, &actions);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (pid > 0) waitpid(pid, &status, 0);
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program in a folder of its own, started with a settings file that chooses the format,
// the whole screen, that folder as the destination and the start in the tray.
class RunningProgram {
public:
    explicit RunningProgram(const Format& format) : format_(format) {
        char pattern[] = "/tmp/pictavan-latency-XXXXXX";
        folder_ = mkdtemp(pattern);
        program_ = folder_ / "pictavan";
        fs::copy_file(BuiltProgram(), program_);
        std::ofstream settings(folder_ / "pictavan.ini");
        settings << "[Flags]\n";
        for (const Format& f : kFormats) settings << f.key << "=" << (f.key == format.key) << "\n";
        settings << "JPGQuality=100\n[Diretorio]\nDestino=" << folder_.string() << "/\n"
                 << "[Config]\nFull=1\nTray=1\n";
        settings.close();
        const std::string path = program_.string();
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder_ / "output.log").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        watch_ = inotify_init1(IN_CLOEXEC);
        inotify_add_watch(watch_, folder_.c_str(), IN_CLOSE_WRITE);
    }
    ~RunningProgram() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        close(watch_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // In the tray: its icon is the one visible window of its class, the main window hidden.
    bool WaitUntilInTray() {
        const auto deadline = Clock::now() + kAnswerTimeout;
        const std::string pid = std::to_string(pid_);
        while (Clock::now() < deadline) {
            const bool mainShown =
                !ToolOutput({"xdotool", "search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Orvik Pictavan$"})
                     .empty();
            const bool classShown =
                !ToolOutput({"xdotool", "search", "--all", "--onlyvisible", "--pid", pid, "--classname", "pictavan"})
                     .empty();
            if (!mainShown && classShown) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // One press of Print; the time until the shot file was closed, or nothing.
    std::optional<double> PressAndTime(xcb_keycode_t print) {
        return AskAndTime([print] { return X().PressKey(print); });
    }

    // One run of `pictavan --shot`, timed from its start to the closed shot file (its own
    // exit, and its acceptance, awaited too), or nothing.
    std::optional<double> ShotCommandAndTime() {
        bool accepted = false;
        std::thread command;
        const std::optional<double> seconds = AskAndTime([&] {
            const Clock::time_point started = Clock::now();
            command = std::thread([&] { accepted = RunQuietly({program_.string(), "--shot"}); });
            return started;
        });
        command.join();
        return accepted ? seconds : std::nullopt;
    }

    fs::path Folder() const { return folder_; }

private:
    // `ask` asks for one shot and gives the moment it asked; the time from then until the
    // shot file was closed, or nothing.
    template <class Ask>
    std::optional<double> AskAndTime(Ask ask) {
        const std::string name = std::string("shot0000") + format_.extension;
        const Clock::time_point asked = ask();
        const std::optional<Clock::time_point> closed = WaitForClose(name);
        if (!closed) return std::nullopt;
        const double seconds = std::chrono::duration<double>(*closed - asked).count();
        // The next shot takes the same number again, so every request costs the same search.
        fs::remove(folder_ / name);
        std::this_thread::sleep_for(kSettleAfterShot);
        return seconds;
    }

    std::optional<Clock::time_point> WaitForClose(const std::string& name) {
        alignas(inotify_event) char buffer[4096];
        const auto deadline = Clock::now() + kAnswerTimeout;
        while (Clock::now() < deadline) {
            pollfd ready{watch_, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            const Clock::time_point seen = Clock::now();
            const ssize_t n = read(watch_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && name == event->name) return seen;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return std::nullopt;
    }

    const Format& format_;
    fs::path folder_;
    fs::path program_;
    pid_t pid_ = 0;
    int watch_ = -1;
};

void BM_Floor(benchmark::State& state) {
    ShmFrame frame(X().c(), std::size_t(kWidth) * kHeight * 4);
    char pattern[] = "/tmp/pictavan-latency-floor-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    const std::string path = (folder / "floor.raw").string();
    for (auto _ : state) {
        // A new file each time, as each shot is.
        unlink(path.c_str());
        const Clock::time_point start = Clock::now();
        frame.Grab(X().Root(), kWidth, kHeight);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (write(fd, frame.Data(), frame.Bytes()) != ssize_t(frame.Bytes())) state.SkipWithError("short write");
        close(fd);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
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
    for (auto _ : state) {
        const std::optional<double> seconds = program.PressAndTime(print);
        if (!seconds) {
            state.SkipWithError("no shot file after Print");
            return;
        }
        state.SetIterationTime(*seconds);
    }
}

// The first press after the program reached the tray, each time in a program of its own.
void BM_FirstPrintInTray(benchmark::State& state, const Format& format) {
    const xcb_keycode_t print = X().PrintKeycode();
    for (auto _ : state) {
        RunningProgram program(format);
        const std::optional<double> seconds =
            print && program.WaitUntilInTray() ? program.PressAndTime(print) : std::nullopt;
        if (!seconds) {
            state.SkipWithError("no shot file after the first Print");
            return;
        }
        state.SetIterationTime(*seconds);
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
    const ScreenPicture picture = MakeScreenPicture(kWidth, kHeight, RigScreenKind());
    TBitmap frame;
    frame.SetWidth(kWidth);
    frame.SetHeight(kHeight);
    frame.SetPixelFormat(TPixelFormat::Bits24);
    CopyScreenToBitmap(frame, {0, 0, kWidth, kHeight}, {picture.bgrx.data(), picture.Stride(), {0, 0, kWidth, kHeight}});
    TJPEGImage jpeg;
    jpeg.SetDisplayFormat(TJPEGPixelFormat::jf24Bit);
    jpeg.SetQuality(100);
    jpeg.SetProgressive(true);
    jpeg.SetDisplaySpeed(TJPEGPerformance::jpBestQuality);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        jpeg.Assign(frame);
        jpeg.Compress();
        benchmark::DoNotOptimize(jpeg.EncodedData()->data());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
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
        ratios.push_back({std::string("Print to ") + format.key + " file, in the tray / floor" +
                              (jpeg ? " + JPEG compression alone" : "") + " 1920x1080",
                          Name(print, kPresses), Name(floor, kFloorRuns), format.target,
                          jpeg ? Name("BM_JpegCompressAlone", kJpegRuns) : std::string()});
        const std::string first = std::string("BM_FirstPrintInTray_") + format.key;
        benchmark::RegisterBenchmark(first.c_str(), [&format](benchmark::State& s) { BM_FirstPrintInTray(s, format); })
            ->UseManualTime()
            ->Iterations(kFirstPresses)
            ->Unit(benchmark::kMillisecond);
        ratios.push_back({std::string("first Print to ") + format.key + " file after the start / a later one",
                          Name(first, kFirstPresses), Name(print, kPresses), kFirstShotTarget});
    }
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
