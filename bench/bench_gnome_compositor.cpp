// What the program costs the compositor on GNOME while it waits in the tray with the timer
// armed at 60 s (its screen cast open for the timed shots): gnome-shell's processor time (user
// and system, from /proc) over ten minutes of a screen that changes at every frame (busy_window,
// full screen), beside the same ten minutes of the same screen without the program in the same
// session: five minutes before the program starts and five after it ended, so that a load of
// the machine that rises or falls over the run weighs on both sides alike. An open cast may make
// the compositor copy every frame into the stream; the goal is at most 5 % more.
//
//   tests/wayland/gnome/with-gnome.sh --bind-print --free-print --grant-screenshot
//     --grant-screencast TOKEN bench_gnome_compositor [--seconds N]
// (PICTAVAN_BENCH_CAST_TOKEN=TOKEN names the same token to the program; --seconds shortens
// each side, 600 by default, for trying it out.) The figures are processor seconds, printed
// as milliseconds.
#include "gnome_shell.h"
#include "program_in_tray.h"
#include "ratio_report.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kTimerMilliseconds = 60000;
int seconds = 600;

// The gnome-shell of this session: the one whose runtime folder is ours (other sessions may
// run on the machine).
std::optional<pid_t> ShellPid() {
    const std::string ours = std::string("XDG_RUNTIME_DIR=") + std::getenv("XDG_RUNTIME_DIR");
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (!std::getline(comm, name) || name != "gnome-shell") continue;
        std::ifstream environment(entry.path() / "environ");
        for (std::string variable; std::getline(environment, variable, '\0');)
            if (variable == ours) return pid_t(std::stol(pid));
    }
    return std::nullopt;
}

// utime + stime of the process, in seconds.
double ProcessorSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which may hold spaces, in parentheses.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int n = 3; fields >> field && n <= 15; ++n)
        if (n == 14 || n == 15) ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// busy_window, beside this program, for the whole run.
class BusyScreen {
public:
    BusyScreen() {
        const std::string path = (fs::path(PICTAVAN_BENCH_DIR) / "busy_window").string();
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = 0;
    }
    ~BusyScreen() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool WaitUntilShowing() const {
        for (int tries = 0; pid_ > 0 && tries < 200; ++tries) {
            if (gnome_rig::WindowTitles().contains(QStringLiteral("busy screen"))) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

private:
    pid_t pid_ = 0;
};

BusyScreen& Screen() {
    static BusyScreen screen;
    return screen;
}

// The shell's processor time over `span` seconds, as the iteration's time.
void Measure(benchmark::State& state, pid_t shell, int span) {
    for (auto _ : state) {
        const double before = ProcessorSeconds(shell);
        std::this_thread::sleep_for(std::chrono::seconds(span));
        state.SetIterationTime(ProcessorSeconds(shell) - before);
    }
}

// Half of the span without the program: one half before it, the other after.
void BM_ShellAlone(benchmark::State& state, pid_t shell) { Measure(state, shell, seconds / 2); }

void BM_ShellWithTimerInTray(benchmark::State& state, pid_t shell) {
    const char* token = std::getenv("PICTAVAN_BENCH_CAST_TOKEN");
    ProgramInTray program("BMPTrue", ".BMP",
                          std::string("PermissaoCaptura=") + (token ? token : "") + "\n[Timer]\nTimer=1\nIntervalo=" +
                              std::to_string(kTimerMilliseconds) + "\n");
    // The start and its way into the tray are not what is measured: the wait in the tray is.
    if (!program.WaitUntil([] { return gnome_rig::SharingIndicatorShown().value_or(false); })) {
        state.SkipWithError("the program's cast did not open in the tray (is the grant preset?)");
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Measure(state, shell, seconds);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atoi(argv[++i]);
    const std::optional<pid_t> shell = ShellPid();
    if (!shell || seconds <= 0) {
        std::fprintf(stderr, "needs the GNOME rig (tests/wayland/gnome/with-gnome.sh) and --seconds above 0\n");
        return 1;
    }
    if (!Screen().WaitUntilShowing()) {
        std::fprintf(stderr, "busy_window did not show\n");
        return 1;
    }
    // The screen's own cost around the cost with the program.
    const pid_t pid = *shell;
    const auto alone = [pid](benchmark::State& s) { BM_ShellAlone(s, pid); };
    benchmark::RegisterBenchmark("BM_ShellAloneBefore", alone)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ShellWithTimerInTray", [pid](benchmark::State& s) { BM_ShellWithTimerInTray(s, pid); })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ShellAloneAfter", alone)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    return RunBenchmarksWithRatios({{"gnome-shell's processor time, program in the tray, timer at 60 s / without it",
                                     "BM_ShellWithTimerInTray/iterations:1/manual_time",
                                     "BM_ShellAloneBefore/iterations:1/manual_time", 1.05,
                                     "BM_ShellAloneAfter/iterations:1/manual_time"}});
}
