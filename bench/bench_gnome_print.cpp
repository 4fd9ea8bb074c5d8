// How long a GNOME user waits for a shot: from the Print key going down (through Mutter's
// RemoteDesktop, as the keyboard would reach the compositor's bindings) to the BMP True file
// closed by the program in the tray, whole screen at 1920 x 1080:
//   - through the screen cast: the timer armed in the tray (for longer than the run), so the
//     cast is open and the shot reads its newest frame;
//   - through the Screenshot portal: no timer, as every other shot goes.
// The X11 peer (the same shot on this machine, bench_hotkey_latency on the X rig) runs in a
// process of its own beside this one (scripts/bench.sh, bench/gnome_benchmarks.sh), which
// prints the ratios; this program prints its figures. Steady state (the first shot of each
// program is left out), wall-clock time, the median press kept too.
//
// Needs the GNOME rig with the shortcut bound, Print freed and both grants kept:
//   tests/wayland/gnome/with-gnome.sh --bind-print --free-print --grant-screenshot
//     --grant-screencast TOKEN bench_gnome_print
// (PICTAVAN_BENCH_CAST_TOKEN=TOKEN names the same token to the program).
#include "gnome_shell.h"
#include "program_in_tray.h"
#include "ratio_report.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = BenchClock;

constexpr int kPresses = 20;
// Longer than the run: the timer keeps the cast open, and no timed shot comes between presses.
constexpr int kLongInterval = 999999;
// The program's line once the portal has bound its shortcut (GNOME describes the key so).
constexpr const char* kBound = "Print key through the GlobalShortcuts portal: Press Print";

// One RemoteDesktop session for all presses: a session of its own per press would time the
// session's start too. It shows GNOME's sharing indicator while it lives, so it is opened only
// once the program's cast was seen to open.
class RemoteKeyboard {
public:
    RemoteKeyboard() {
        const QDBusReply<QDBusObjectPath> created = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(kService, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), kService,
                                           QStringLiteral("CreateSession")),
            QDBus::Block, 10000);
        if (created.isValid()) session_ = created.value().path();
        started_ = !session_.isEmpty() && Call(QStringLiteral("Start"));
    }
    ~RemoteKeyboard() {
        if (started_) Call(QStringLiteral("Stop"));
    }
    bool Usable() const { return started_; }

    // Down and up; the moment the key went down.
    Clock::time_point Press(unsigned keysym) {
        const Clock::time_point down = Clock::now();
        Call(QStringLiteral("NotifyKeyboardKeysym"), {keysym, true});
        Call(QStringLiteral("NotifyKeyboardKeysym"), {keysym, false});
        return down;
    }

private:
    bool Call(const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, session_, kService + QStringLiteral(".Session"), method);
        call.setArguments(arguments);
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
    }

    static inline const QString kService = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
    QString session_;
    bool started_ = false;
};

std::string Output(const ProgramInTray& program) {
    std::ifstream log(program.Folder() / "output.log");
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
}

// The program in the tray with its shortcut bound; with `timer`, its cast open too.
bool Ready(ProgramInTray& program, bool timer) {
    return program.WaitUntil([&] {
        return Output(program).find(kBound) != std::string::npos && gnome_rig::TrayIconRect().has_value() &&
               (!timer || gnome_rig::SharingIndicatorShown().value_or(false));
    });
}

void BM_PrintToFileInTray(benchmark::State& state, bool timer) {
    const char* token = std::getenv("PICTAVAN_BENCH_CAST_TOKEN");
    std::string settings = std::string("PermissaoCaptura=") + (token ? token : "") + "\n";
    if (timer) settings += "[Timer]\nTimer=1\nIntervalo=" + std::to_string(kLongInterval) + "\n";
    ProgramInTray program("BMPTrue", ".BMP", settings);
    if (!Ready(program, timer)) {
        state.SkipWithError(timer ? "the program's cast did not open in the tray (is the grant preset?)"
                                  : "the program did not bind Print in the tray");
        return;
    }
    RemoteKeyboard keyboard;
    const auto press = [&] { return keyboard.Press(gnome_rig::kPrint); };
    if (!keyboard.Usable() || !program.AskAndTime(press)) {
        state.SkipWithError("no shot file after Print");
        return;
    }
    IterationTimes times(state);
    for (auto _ : state) {
        const std::optional<double> seconds = program.AskAndTime(press);
        if (!seconds) {
            state.SkipWithError("no shot file after Print");
            return;
        }
        times.Set(*seconds);
    }
    times.ReportMedian();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP") != QStringLiteral("GNOME") || !gnome_rig::ShellEval("1")) {
        std::fprintf(stderr, "needs the GNOME rig: run through tests/wayland/gnome/with-gnome.sh\n");
        return 1;
    }
    for (const bool timer : {true, false})
        benchmark::RegisterBenchmark(timer ? "BM_PrintThroughTheCast_BMPTrue" : "BM_PrintThroughThePortal_BMPTrue",
                                     [timer](benchmark::State& s) { BM_PrintToFileInTray(s, timer); })
            ->UseManualTime()
            ->Iterations(kPresses)
            ->Unit(benchmark::kMillisecond);
    return RunBenchmarksWithRatios({});
}
