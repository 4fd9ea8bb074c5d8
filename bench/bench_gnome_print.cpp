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
#include "gnome_bench_support.h"
#include "gnome_shell.h"
#include "program_in_tray.h"
#include "ratio_report.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

using Clock = BenchClock;

constexpr int kPresses = 20;

void BM_PrintToFileInTray(benchmark::State& state, bool timer) {
    ProgramInTray program("BMPTrue", ".BMP", CastSettings(timer));
    if (!ReadyInTray(program, timer)) {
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
