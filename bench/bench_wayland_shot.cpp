// A shot on a Wayland session, at 1920x1080: the picture through the Screenshot portal, the
// primary output cut out into the work bitmap and a BMP True file written. Beside it, in the
// same run:
//   - the floor of this path: a bare Screenshot portal call (request to answer, the file
//     left unread);
//   - the compositor-native grab: grim writing a PPM, whole process.
// Wall-clock time; each iteration keeps the best of a few runs (shared, loaded machines).
//
// Needs the sway rig: tests/wayland/with-sway.sh bench_wayland_shot
#include "bench_support.h"
#include "core/stream.h"
#include "imaging/bitmap.h"
#include "platform/wayland/portal_request.h"
#include "platform/wayland/wayland_screen_source.h"
#include "ratio_report.h"

#include <QDBusConnection>
#include <QEventLoop>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>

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

void BM_ShotBMPTrue(benchmark::State& state) {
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

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto& [name, function] : std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
             {"BM_BarePortalCall", BM_BarePortalCall}, {"BM_GrimPpm", BM_GrimPpm}, {"BM_ShotBMPTrue", BM_ShotBMPTrue}})
        benchmark::RegisterBenchmark(name, function)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
    const std::string suffix = "/min_time:1.000/manual_time";
    const int result = RunBenchmarksWithRatios({
        {"BMPTrue shot 1920x1080 / bare Screenshot portal call", "BM_ShotBMPTrue" + suffix, "BM_BarePortalCall" + suffix, 1.3},
        {"bare Screenshot portal call / grim -t ppm process", "BM_BarePortalCall" + suffix, "BM_GrimPpm" + suffix, 2.0},
    });
    std::filesystem::remove_all(BenchDir());
    return result;
}
