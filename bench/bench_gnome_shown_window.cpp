// What a shot with the main window shown costs a GNOME user: Print (through Mutter's
// RemoteDesktop, timed from just before the key went down) to the closed BMP True file, whole
// screen at 1920 x 1080, through the Screenshot portal as a shot outside the timer goes:
//   - another program's window has the focus: ours stays mapped through the shot, drawn
//     transparent, so that mutter does not give it the focus;
//   - ours has the focus: it is hidden, the shell's closing animation waited out, and mapped
//     again;
// printed as the ratio of the two medians, measured in this run. Needs the GNOME rig as
// bench_gnome_print does (bench/gnome_benchmarks.sh runs it there).
#include "gnome_bench_support.h"
#include "gnome_shell.h"
#include "program_in_tray.h"
#include "ratio_report.h"
#include "rig_support.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <optional>

namespace {

constexpr int kPresses = 12;
const QString kOtherTitle = QStringLiteral("outra janela");

// Another program's window, as calm as a text the user reads: no frame changes on its own.
class CalmWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(238, 238, 238)); }
};

bool Showing(const QString& title) {
    const std::optional<gnome_rig::ShellWindow> window = gnome_rig::FindWindow(title);
    return window && window->showing && !window->minimised;
}

// The window of that title has the focus, given by the shell as a click on it would, and ours
// is drawn on the screen: the state each press starts from.
bool ReadyToPress(const QString& focused) {
    using wayland_rig::PollUntil;
    if (gnome_rig::FocusedTitle() != focused) gnome_rig::ActivateWindow(focused);
    if (!PollUntil([&] { return gnome_rig::FocusedTitle() == focused && Showing(gnome_rig::kMainTitle); })) return false;
    PollUntil([] { return false; }, std::chrono::milliseconds(300));  // drawn back whole
    return true;
}

void BM_PrintWithTheWindowShown(benchmark::State& state, bool otherFocused) {
    ProgramInTray program("BMPTrue", ".BMP", CastSettings(/*timer=*/false), /*inTray=*/false);
    CalmWindow other;
    if (otherFocused) {
        other.setTitle(kOtherTitle);
        other.resize(300, 200);
        other.show();
    }
    const QString focused = otherFocused ? kOtherTitle : gnome_rig::kMainTitle;
    const bool ready = wayland_rig::PollUntil(
        [&] {
            return PrintBound(program) && Showing(gnome_rig::kMainTitle) && (!otherFocused || Showing(kOtherTitle));
        },
        std::chrono::milliseconds(30000));
    if (!ready) {
        state.SkipWithError("the program's window or its Print key did not come");
        return;
    }
    RemoteKeyboard keyboard;
    const auto shoot = [&]() -> std::optional<double> {
        if (!ReadyToPress(focused)) return std::nullopt;
        return program.AskAndTime([&] { return keyboard.Press(gnome_rig::kPrint); });
    };
    if (!keyboard.Usable() || !shoot()) {
        state.SkipWithError("no shot file after Print");
        return;
    }
    IterationTimes times(state);
    for (auto _ : state) {
        const std::optional<double> seconds = shoot();
        if (!seconds) {
            state.SkipWithError("no shot file after Print, or the focus did not come back");
            return;
        }
        times.Set(*seconds);
    }
    times.ReportMedian();
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP") != QStringLiteral("GNOME") || !gnome_rig::ShellEval("1")) {
        std::fprintf(stderr, "needs the GNOME rig: run through tests/wayland/gnome/with-gnome.sh\n");
        return 1;
    }
    for (const bool otherFocused : {true, false})
        benchmark::RegisterBenchmark(otherFocused ? "BM_PrintWithTheWindowShown_OtherFocused" : "BM_PrintWithTheWindowShown_OursFocused",
                                     [otherFocused](benchmark::State& s) { BM_PrintWithTheWindowShown(s, otherFocused); })
            ->UseManualTime()
            ->Iterations(kPresses)
            ->Unit(benchmark::kMillisecond);
    return RunBenchmarksWithRatios({{"Print with the window shown: another window focused (ours kept mapped) / ours focused (hidden)",
                                     "BM_PrintWithTheWindowShown_OtherFocused", "BM_PrintWithTheWindowShown_OursFocused", 1.0,
                                     {}, Figure::MedianIteration}});
}
