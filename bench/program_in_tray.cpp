#include "program_in_tray.h"

#include "program_files.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr auto kAnswerTimeout = std::chrono::seconds(20);
// After a file is closed the program still previews and counts the shot; a request before it
// is ready again would be dropped, as any request during a shot is. On a busy machine, and
// after the first shot of a run above all, that takes a few hundred milliseconds.
constexpr auto kSettleAfterShot = std::chrono::milliseconds(500);

fs::path BuiltProgram() { return ProgramToTest(PICTAVAN_PROGRAM); }

// Starts a command, looked up on PATH, with the given file actions; its pid, or 0.
pid_t Spawn(const std::vector<std::string>& argv, const posix_spawn_file_actions_t* actions) {
    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    for (std::string& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawnp(&pid, pointers[0], actions, nullptr, pointers.data(), environ) == 0 ? pid : 0;
}

}  // namespace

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

ProgramInTray::ProgramInTray(std::string formatKey, std::string extension, const std::string& moreSettings,
                             bool inTray)
    : extension_(std::move(extension)) {
    char pattern[] = "/tmp/pictavan-latency-XXXXXX";
    folder_ = mkdtemp(pattern);
    program_ = folder_ / "pictavan";
    CopyProgram(BuiltProgram(), program_);
    std::ofstream settings(folder_ / "pictavan.ini");
    settings << "[Flags]\n";
    for (const char* key : {"BMP256", "BMPTrue", "GIF", "JPG"}) settings << key << "=" << (key == formatKey) << "\n";
    settings << "JPGQuality=100\n[Diretorio]\nDestino=" << folder_.string() << "/\n"
             << "[Config]\nFull=1\nTray=" << inTray << "\n"
             // A user who has read the notice about the Print key (on desktops that show it).
             << "[Linux]\nAvisoPrintScreen=1\n" << moreSettings;
    settings.close();
    const std::string path = program_.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder_ / "output.log").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    startedAt_ = BenchClock::now();
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    watch_ = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch_, folder_.c_str(), IN_CLOSE_WRITE);
}

ProgramInTray::~ProgramInTray() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    close(watch_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

bool ProgramInTray::WaitUntil(const std::function<bool()>& inTray) const {
    const auto deadline = BenchClock::now() + kAnswerTimeout;
    while (BenchClock::now() < deadline) {
        if (inTray()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::optional<double> ProgramInTray::AskAndTime(const std::function<BenchClock::time_point()>& ask) {
    const std::string name = "shot0000" + extension_;
    const BenchClock::time_point asked = ask();
    const std::optional<BenchClock::time_point> closed = WaitForClose(name);
    if (!closed) return std::nullopt;
    const double seconds = std::chrono::duration<double>(*closed - asked).count();
    fs::remove(folder_ / name);
    std::this_thread::sleep_for(kSettleAfterShot);
    return seconds;
}

std::optional<double> ProgramInTray::ShotCommandAndTime() {
    bool accepted = false;
    std::thread command;
    const std::optional<double> seconds = AskAndTime([&] {
        const BenchClock::time_point started = BenchClock::now();
        command = std::thread([&] { accepted = RunQuietly({program_.string(), "--shot"}); });
        return started;
    });
    command.join();
    return accepted ? seconds : std::nullopt;
}

std::optional<BenchClock::time_point> ProgramInTray::WaitForClose(const std::string& name) {
    alignas(inotify_event) char buffer[4096];
    const auto deadline = BenchClock::now() + kAnswerTimeout;
    while (BenchClock::now() < deadline) {
        pollfd ready{watch_, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        const BenchClock::time_point seen = BenchClock::now();
        const ssize_t n = read(watch_, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && name == event->name) return seen;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return std::nullopt;
}
