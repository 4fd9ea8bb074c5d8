// The display server goes away under the running program: an X server of the test's own is
// killed at a random moment while the program waits in the tray with timed shots running
// (between shots, or during one). The program must end as a program does when its display
// is gone: exit status 1 and a word on standard error, no signal (no core), and its settings
// file as it was, since nothing was asked of it. Runs alternate between timed shots every
// 250 ms and no timer.
#include "desktop_watch.h"
#include "program_under_test.h"
#include "x11/x11_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

constexpr int kRuns = 16;
constexpr int kLatestKillMs = 1500;

// In the tray from the start, with timed shots every 250 ms or with none.
const char* const kInTray[] = {
    "[Flags]\nBMP256=1\nBMPTrue=0\nGIF=0\nJPG=0\n[Config]\nFull=1\nTray=1\n[Timer]\nTimer=1\nIntervalo=250\n",
    "[Flags]\nBMP256=1\nBMPTrue=0\nGIF=0\nJPG=0\n[Config]\nFull=1\nTray=1\n[Timer]\nTimer=0\n",
};

pid_t Spawn(const std::vector<std::string>& args, int displayFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (displayFd >= 0) posix_spawn_file_actions_adddup2(&actions, displayFd, 3);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void KillAndReap(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// An X server with a tray host of its own, made the display of this process (and of the
// tools it runs) while it lives.
class OwnDisplay {
public:
    OwnDisplay() : previous_(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "") {
        int ready[2];
        if (::pipe(ready) != 0) return;
        server_ = Spawn({"Xvfb", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset", "-displayfd", "3"},
                        ready[1]);
        ::close(ready[1]);
        number_ = ReadDisplayNumber(ready[0]);
        ::close(ready[0]);
        if (number_.empty()) return;
        ::setenv("DISPLAY", (":" + number_).c_str(), 1);
        trayHost_ = Spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                           "--SetDockType", "true", "--transparent", "false"});
    }
    ~OwnDisplay() {
        KillAndReap(trayHost_);
        KillServer();
        ::setenv("DISPLAY", previous_.c_str(), 1);
    }

    std::string Name() const { return ":" + number_; }
    bool WaitUntilReady() {
        if (number_.empty() || trayHost_ <= 0) return false;
        TestDisplay display;
        return PollUntil([&] { return TrayHostRunning(display); });
    }
    // SIGKILL: the server has no chance to say goodbye to its clients. What it leaves in
    // /tmp is removed here.
    void KillServer() {
        if (server_ <= 0) return;
        KillAndReap(std::exchange(server_, -1));
        std::error_code ignored;
        std::filesystem::remove("/tmp/.X" + number_ + "-lock", ignored);
        std::filesystem::remove("/tmp/.X11-unix/X" + number_, ignored);
    }

private:
    static std::string ReadDisplayNumber(int fd) {
        std::string text;
        char c;
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, int(kWaitTimeout.count())) > 0 && ::read(fd, &c, 1) == 1 && c != '\n') text += c;
        return text;
    }

    std::string previous_;
    pid_t server_ = -1;
    pid_t trayHost_ = -1;
    std::string number_;
};

TEST(DisplayLoss, TheServerKilledAtRandomMomentsInTheTrayEndsWithStatus1AndNoSignal) {
    std::mt19937 random(std::random_device{}());
    for (int run = 0; run < kRuns; ++run) {
        const int killAfterMs = int(random() % kLatestKillMs);
        const bool timed = run % 2 == 0;
        SCOPED_TRACE("run " + std::to_string(run) + (timed ? ", timed shots" : ", no timer") + ", server killed " +
                     std::to_string(killAfterMs) + " ms after the tray icon came");
        OwnDisplay display;
        ASSERT_TRUE(display.WaitUntilReady()) << "no X server with a tray host";
        ProgramUnderTest program;
        program.WriteSettings(kInTray[timed ? 0 : 1]);
        ProgramProcess& process = program.Start({{"DISPLAY", display.Name()}});
        ASSERT_TRUE(WaitForTrayIcon(process)) << process.Stderr();
        const std::string settings = program.ReadSettings();

        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
        display.KillServer();
        const std::optional<int> status = process.WaitForExit();
        ASSERT_TRUE(status) << "still running after the display went away";
        EXPECT_EQ(*status, 1) << (*status > 128 ? "killed by signal " + std::to_string(*status - 128) : "")
                              << "; it said:\n" << process.Stderr();
        EXPECT_NE(process.Stderr(), "");
        EXPECT_EQ(program.ReadSettings(), settings);
    }
}

}  // namespace
}  // namespace e2e
