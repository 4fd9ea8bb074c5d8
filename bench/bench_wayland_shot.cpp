// A shot on a Wayland session, at 1920x1080: `pictavan --shot` asking the program in the
// tray, from the command's start to the closed BMP True file (the picture through the
// Screenshot portal, the primary output cut out into the work bitmap, the file written).
// Beside it, in the same run:
//   - the floor of this path: a bare Screenshot portal call (request to answer, the file
//     removed unread, as a shot removes it: a file left behind is truncated by the next
//     call, which costs the file system more than writing a new one);
//   - the start of the command alone: `pictavan --version`, whole process (the part of the
//     shot that a program already running does not pay);
//   - the same shot in this process, without the program and its command (what the
//     program adds shows as the difference);
//   - the compositor-native grab: grim writing a PPM, whole process.
// Wall-clock time; each iteration keeps the best of a few runs (shared, loaded machines).
// With the screencopy shim, the same command once the program's ScreenCast session streams,
// beside the portal call (goal 0.3) and grim (goal 1.0); and the program idle in the tray with
// a 10 s shot timer over its session: its processor time over a minute, beside 1 % of one
// core over that minute.
//
// Needs the sway rig: tests/wayland/with-sway.sh bench_wayland_shot (and, for the screen
// cast, PICTAVAN_SCREENCOPY_SHIM=build/tests/wayland/libscreencopy_dmabuf_shim.so)
#include "bench_support.h"
#include "core/stream.h"
#include "imaging/bitmap.h"
#include "platform/wayland/portal/portal_request.h"
#include "platform/wayland/wayland_screen_source.h"
#include "program_files.h"
#include "program_in_tray.h"
#include "ratio_report.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QFile>
#include <QUrl>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kRunsPerIteration = 3;

void BM_BarePortalCall(benchmark::State& state) {
    TimeBestOf(state, [&] {
        QEventLoop loop;
        bool granted = false;
        PortalRequest::Start(QDBusConnection::sessionBus(), QStringLiteral("org.freedesktop.portal.Screenshot"),
                             QStringLiteral("Screenshot"), {QString(), QVariantMap{{QStringLiteral("interactive"), false}}},
                             60000, [&](const PortalAnswer& answer) {
                                 granted = answer.outcome == PortalAnswer::Outcome::Granted;
                                 QFile::remove(QUrl(answer.results.value(QStringLiteral("uri")).toString()).toLocalFile());
                                 loop.quit();
                             });
        loop.exec();
        if (!granted) state.SkipWithError("the portal gave no picture");
    }, kRunsPerIteration);
}

void BM_GrimPpm(benchmark::State& state) {
    const std::string out = BenchFile("grim.ppm");
    const char* argv[] = {"grim", "-t", "ppm", out.c_str(), nullptr};
    TimeBestOf(state, [&] {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "grim", nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("grim did not run");
    }, kRunsPerIteration);
}

void BM_CommandStart(benchmark::State& state) {
    const std::string program = ProgramToTest(PICTAVAN_PROGRAM);
    TimeBestOfTimedRuns(state, [&]() -> std::optional<double> {
        const auto start = BenchClock::now();
        if (!RunQuietly({program, "--version"})) return std::nullopt;
        return std::chrono::duration<double>(BenchClock::now() - start).count();
    }, kRunsPerIteration, "pictavan --version did not run");
}

// An icon on the bar: the program is in the tray (the bar's StatusNotifierWatcher knows it).
bool IconOnTheBar() {
    QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                           QStringLiteral("org.freedesktop.DBus.Properties"));
    const QDBusReply<QVariant> items = watcher.call(QStringLiteral("Get"), QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                    QStringLiteral("RegisteredStatusNotifierItems"));
    return items.isValid() && !items.value().toStringList().isEmpty();
}

// pictavan --shot to the program in the tray; its first shot is left out.
void BM_ShotCommandBMPTrue(benchmark::State& state) {
    ProgramInTray program("BMPTrue", ".BMP");
    if (!program.WaitUntil(IconOnTheBar) || !program.ShotCommandAndTime()) {
        state.SkipWithError("pictavan --shot gave no shot file (is the rig's bar running?)");
        return;
    }
    TimeBestOfTimedRuns(state, [&] { return program.ShotCommandAndTime(); }, kRunsPerIteration,
                        "no shot file after pictavan --shot");
}

void BM_ShotInProcessBMPTrue(benchmark::State& state) {
    WaylandScreenSource source;
    TBitmap shot;
    shot.SetPixelFormat(TPixelFormat::Bits24);
    const std::string path = BenchFile("shot.BMP");
    TimeBestOf(state, [&] {
        QEventLoop loop;
        source.RequestPicture({}, [&](PictureResult result) {
            if (!result.picture) {
                state.SkipWithError(result.failure.c_str());
            } else {
                const ScreenSize size = result.picture->PrimarySize();
                shot.SetWidth(size.width);
                shot.SetHeight(size.height);
                result.picture->CopyRect({0, 0, size.width, size.height}, shot);
                TFileStream file(path, TFileStream::Mode::CreateOrTruncate);
                shot.SaveToStream(file);
            }
            loop.quit();
        });
        loop.exec();
    }, kRunsPerIteration);
}

// Waits until the program's ScreenCast session streams: its token is kept, and a change of
// the screen (the workspaces switched to and fro) has sent a frame.
bool Streaming(const ProgramInTray& program) {
    auto session = [&] {
        std::ifstream file(program.Folder() / "pictavan.ini");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return text.find("PermissaoCaptura=") != std::string::npos;
    };
    if (!program.WaitUntil(session)) return false;
    RunQuietly({"swaymsg", "workspace 9; workspace 1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return true;
}

// pictavan --shot to the program in the tray through its ScreenCast session; the first shot
// is left out.
void BM_ShotCommandThroughScreenCast(benchmark::State& state) {
    ProgramInTray program("BMPTrue", ".BMP");
    if (!Streaming(program) || !program.ShotCommandAndTime()) {
        state.SkipWithError("no ScreenCast session or no shot (is the screencopy shim preloaded?)");
        return;
    }
    TimeBestOfTimedRuns(state, [&] { return program.ShotCommandAndTime(); }, kRunsPerIteration,
                        "no shot file after pictavan --shot");
}

// User and system time of a process so far.
double ProcessorSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis, from the state on: utime and stime
    // are the 12th and 13th of them.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int n = 1; n <= 13 && fields >> field; ++n)
        if (n >= 12) ticks += std::stoll(field);
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

constexpr double kIdleSeconds = 60;

// The program in the tray with a 10 s shot timer, once its ScreenCast session has streamed.
void BM_IdleInTrayMinute(benchmark::State& state) {
    ProgramInTray program("BMPTrue", ".BMP", "[Timer]\nTimer=1\nIntervalo=10000\n");
    if (!Streaming(program)) return state.SkipWithError("the program opened no ScreenCast session");
    for (auto _ : state) {
        const double before = ProcessorSeconds(program.Pid());
        std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
        state.SetIterationTime(ProcessorSeconds(program.Pid()) - before);
    }
}

// What the figure above may reach: 1 % of one core over the same minute.
void BM_OnePercentOfACoreMinute(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(kIdleSeconds / 100);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto& [name, function] : std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
             {"BM_BarePortalCall", BM_BarePortalCall},
             {"BM_GrimPpm", BM_GrimPpm},
             {"BM_ShotInProcessBMPTrue", BM_ShotInProcessBMPTrue},
             {"BM_ShotCommandBMPTrue", BM_ShotCommandBMPTrue},
             {"BM_CommandStart", BM_CommandStart},
             {"BM_ShotCommandThroughScreenCast", BM_ShotCommandThroughScreenCast}})
        benchmark::RegisterBenchmark(name, function)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
    for (const auto& [name, function] : std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
             {"BM_IdleInTrayMinute", BM_IdleInTrayMinute}, {"BM_OnePercentOfACoreMinute", BM_OnePercentOfACoreMinute}})
        benchmark::RegisterBenchmark(name, function)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
    const std::string once = "/iterations:1/manual_time";
    const std::string suffix = "/min_time:1.000/manual_time";
    const int result = RunBenchmarksWithRatios({
        {"pictavan --shot to BMPTrue file 1920x1080 / bare Screenshot portal call", "BM_ShotCommandBMPTrue" + suffix,
         "BM_BarePortalCall" + suffix, 1.3},
        {"BMPTrue shot in this process / bare Screenshot portal call", "BM_ShotInProcessBMPTrue" + suffix,
         "BM_BarePortalCall" + suffix, 1.3},
        {"pictavan --version process (the command's start) / bare Screenshot portal call", "BM_CommandStart" + suffix,
         "BM_BarePortalCall" + suffix, 0.2},
        {"bare Screenshot portal call / grim -t ppm process", "BM_BarePortalCall" + suffix, "BM_GrimPpm" + suffix, 2.0},
        {"pictavan --shot to BMPTrue file through ScreenCast / bare Screenshot portal call",
         "BM_ShotCommandThroughScreenCast" + suffix, "BM_BarePortalCall" + suffix, 0.3},
        {"pictavan --shot to BMPTrue file through ScreenCast / grim -t ppm process",
         "BM_ShotCommandThroughScreenCast" + suffix, "BM_GrimPpm" + suffix, 1.0},
        {"processor time idle in the tray, 10 s timer, one minute / 1 % of one core", "BM_IdleInTrayMinute" + once,
         "BM_OnePercentOfACoreMinute" + once, 1.0},
    });
    std::filesystem::remove_all(BenchDir());
    return result;
}
