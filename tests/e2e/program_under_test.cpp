/*
 * Copies the built program into a fresh temporary folder, starts it there as a child process and
 * drives it by running xdotool and xwininfo as further child processes. Input and window queries
 * go through RunTool, which captures a tool's output, while the waits are built on PollUntil. A
 * started instance keeps its exit status once waitpid has delivered it, and later calls rely on
 * that stored value instead of asking the system again. Instances belong to the object that made
 * the folder, so they are ended before the folder and their logs are removed.
 */
#include "program_under_test.h"

#include "program_files.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace e2e {

namespace {

namespace fs = std::filesystem;

constexpr Milliseconds kPollInterval = 10ms;
constexpr Milliseconds kTerminateGrace = 5s;
const char* const kMainWindowTitle = "Orvik Pictavan";
// The main window's "X" panel, in the window's own coordinates.
constexpr int kClosePanelX = 400;
constexpr int kClosePanelY = 26;

// The result points into the caller's strings, so these must stay alive and unchanged until the
// spawn call has returned. The closing null is how posix_spawn finds the end of an argument or
// environment list.
std::vector<char*> PointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Every inherited entry whose name occurs in the changes is dropped first, then those with a value
// are appended, so no changed name appears twice. With HOME set to /tmp/h, the inherited
// "HOME=..." goes and "HOME=/tmp/h" comes last; with std::nullopt it just goes.
std::vector<std::string> EnvironmentWith(const EnvironmentChanges& changes) {
    std::vector<std::string> result;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!changes.count(entry.substr(0, entry.find('=')))) result.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (value) result.push_back(name + "=" + *value);
    return result;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Exit code, or 128 + the signal's number, as a shell reports it.
int StatusCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Puts a backslash before each character special in a regular expression, so "a.b" becomes "a\.b"
// and matches only itself.
std::string RegexLiteral(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::strchr(".[]{}()\\*+?^$|", c)) out += '\\';
        out += c;
    }
    return out;
}

// Takes the first line alone when several windows are listed. Empty output means no window, but a
// first line that doesn't start with a number makes std::stoul throw.
std::optional<WindowId> FirstWindowIn(const std::string& xdotoolOutput) {
    std::istringstream lines(xdotoolOutput);
    std::string line;
    if (!std::getline(lines, line) || line.empty()) return std::nullopt;
    return std::stoul(line);
}

// A failing xwininfo counts as not visible, so a window that has been destroyed also satisfies
// WaitForWindowGone.
bool WindowVisible(WindowId window) {
    const ToolResult r = RunTool({"xwininfo", "-id", std::to_string(window)});
    return r.status == 0 && r.output.find("Map State: IsViewable") != std::string::npos;
}

// Whether the bytes of a file so far make a whole image file of a kind we write, judged
// by what the format itself says of its end; any other file counts once it has content.
bool LooksComplete(const std::string& path, std::uintmax_t size) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[6] = {}, tail[2] = {};
    // Fewer than six bytes are too few to tell the format, so such a file counts as soon as it
    // isn't empty.
    if (size < sizeof head || !in.read(reinterpret_cast<char*>(head), sizeof head)) return size > 0;
    in.seekg(std::streamoff(size - sizeof tail));
    if (!in.read(reinterpret_cast<char*>(tail), sizeof tail)) return false;
    // A BMP holds its own file size in bytes 2 to 5, lowest byte first: 36 10 00 00 reads as
    // 0x1036, so the file is whole at 4150 bytes.
    if (head[0] == 'B' && head[1] == 'M')
        return (std::uintmax_t(head[2]) | std::uintmax_t(head[3]) << 8 | std::uintmax_t(head[4]) << 16 |
                std::uintmax_t(head[5]) << 24) == size;
    if (std::memcmp(head, "GIF8", 4) == 0) return tail[1] == 0x3B;
    if (head[0] == 0xFF && head[1] == 0xD8) return tail[0] == 0xFF && tail[1] == 0xD9;
    return true;
}

fs::path BuiltProgram() {
#ifdef PICTAVAN_PROGRAM
    const fs::path program = ProgramToTest(PICTAVAN_PROGRAM);
#else
    const fs::path program = ProgramToTest(nullptr);
    if (program.empty()) throw std::runtime_error("PICTAVAN_PROGRAM is not set");
#endif
    if (!fs::is_regular_file(program)) throw std::runtime_error("no program to test at " + program.string());
    return program;
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& argv) {
    int pipeEnds[2];
    // Close-on-exec keeps both pipe ends out of the tool, except for the copy that adddup2 makes
    // as its standard output.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> args = argv;
    std::vector<char*> pointers = PointersTo(args);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our copy of the write end must go before reading, or read would never report the end of the
    // output.
    close(pipeEnds[1]);
    ToolResult result;
    if (spawned == 0) {
        char buffer[4096];
        ssize_t n;
        // The output is drained before waitpid: a tool that fills the pipe would otherwise block
        // on writing while we block on its exit.
        while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) result.output.append(buffer, std::size_t(n));
    }
    close(pipeEnds[0]);
    if (spawned != 0) return result;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

bool PollUntil(const std::function<bool()>& done, Milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        // One last look after the deadline, so a condition that came true since the previous check
        // still counts.
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

void PressKey(const std::string& keys) { RunTool({"xdotool", "key", keys}); }

void PressKeyIn(WindowId window, const std::string& keys) {
    ActivateWindow(window);
    PressKey(keys);
}

void Click(WindowId window, int x, int y, int button) {
    RunTool({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y),
             "click", std::to_string(button)});
}

bool ActivateWindow(WindowId window, Milliseconds timeout) {
    // Not "windowactivate --sync": that waits without an end when the activation is refused.
    RunTool({"xdotool", "windowactivate", std::to_string(window)});
    // An empty answer from ActiveWindow never equals a window, so having no active window simply
    // keeps the poll going.
    return PollUntil([&] { return ActiveWindow() == window; }, timeout);
}

namespace {

std::optional<WindowId> WindowToldBy(const std::vector<std::string>& argv) {
    const ToolResult r = RunTool(argv);
    if (r.status != 0) return std::nullopt;
    return FirstWindowIn(r.output);
}

}  // namespace

std::optional<WindowId> ActiveWindow() { return WindowToldBy({"xdotool", "getactivewindow"}); }

std::optional<WindowId> FocusWindow() { return WindowToldBy({"xdotool", "getwindowfocus"}); }

bool WaitForCompleteFile(const std::string& path, Milliseconds timeout) {
    // Complete by its own account, and no longer growing between two looks.
    std::optional<std::uintmax_t> lastSize;
    // The first look can never succeed, as lastSize is still empty. Sizes of 4096, 9000 and 9000
    // settle on the third look, and only then are the contents examined.
    return PollUntil(
        [&] {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(path, error);
            if (error) return false;
            const bool settled = lastSize == size;
            lastSize = size;
            return settled && LooksComplete(path, size);
        },
        timeout);
}

ProgramProcess::ProgramProcess(pid_t pid, std::string stderrPath) : pid_(pid), stderrPath_(std::move(stderrPath)) {}

ProgramProcess::~ProgramProcess() { Terminate(); }

bool ProgramProcess::Running() {
    // Once the child is reaped its pid may be given to another process, so waitpid must not be
    // asked again.
    if (exitStatus_) return false;
    int status = 0;
    pid_t answer;
    while ((answer = waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (answer == 0) return true;
    // If waitpid fails, the status becomes -1 and the process counts as ended, which keeps the
    // waits from running on.
    exitStatus_ = answer == pid_ ? StatusCode(status) : -1;
    return false;
}

std::optional<int> ProgramProcess::WaitForExit(Milliseconds timeout) {
    // The poll's own answer isn't needed: Running fills exitStatus_ when the process ends, and it
    // stays empty on a time-out.
    PollUntil([this] { return !Running(); }, timeout);
    return exitStatus_;
}

void ProgramProcess::Terminate() {
    if (!Running()) return;
    kill(pid_, SIGTERM);
    // This tests whether there is a status at all, so an exit code of 0 also counts as ended.
    if (!WaitForExit(kTerminateGrace)) Kill();
}

// Called only while the child is not yet reaped, so the pid is still ours. The blocking wait
// relies on SIGKILL being impossible to catch or ignore.
void ProgramProcess::Kill() {
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exitStatus_ = StatusCode(status);
}

std::string ProgramProcess::Stderr() const { return ReadWholeFile(stderrPath_); }

std::optional<WindowId> ProgramProcess::FindWindow(const std::string& title) {
    // --all: without it xdotool takes a window that meets any one of the conditions.
    const ToolResult r = RunTool({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid_),
                                  "--name", "^" + RegexLiteral(title) + "$"});
    return r.status == 0 ? FirstWindowIn(r.output) : std::nullopt;
}

std::optional<WindowId> ProgramProcess::WaitForWindow(const std::string& title, Milliseconds timeout) {
    std::optional<WindowId> window;
    // The window is looked for before the process is checked; if the process has ended without
    // one, the poll stops and the result is empty.
    PollUntil([&] { return (window = FindWindow(title)).has_value() || !Running(); }, timeout);
    return window;
}

std::optional<WindowId> ProgramProcess::WaitForMainWindow(Milliseconds timeout) {
    return WaitForWindow(kMainWindowTitle, timeout);
}

bool ProgramProcess::WaitForWindowGone(WindowId window, Milliseconds timeout) {
    return PollUntil([&] { return !WindowVisible(window); }, timeout);
}

void ProgramProcess::Close(WindowId mainWindow) { Click(mainWindow, kClosePanelX, kClosePanelY); }

ProgramUnderTest::ProgramUnderTest() {
    const fs::path built = BuiltProgram();
    // mkdtemp replaces the X's in place, which is why the pattern is a modifiable string and
    // afterwards holds the folder's real name.
    std::string pattern = (fs::temp_directory_path() / "pictavan-e2e-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    root_ = pattern;
    fs::create_directory(root_ / "bin");
    program_ = root_ / "bin" / built.filename();
    CopyProgram(built, program_);
    fs::permissions(program_, fs::perms::owner_all);
}

ProgramUnderTest::~ProgramUnderTest() {
    // Ends and reaps each instance first, so none is still using the folder while it is being
    // deleted.
    processes_.clear();
    std::error_code ignored;
    // The error_code form reports failure without throwing a filesystem error out of the
    // destructor.
    fs::remove_all(root_, ignored);
}

std::string ProgramUnderTest::Folder() const { return program_.parent_path().string() + "/"; }

std::string ProgramUnderTest::ProgramPath() const { return program_.string(); }

std::string ProgramUnderTest::SettingsPath() const { return Folder() + "pictavan.ini"; }

void ProgramUnderTest::WriteSettings(const std::string& text) const {
    std::ofstream out(SettingsPath(), std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing here brings a failed write to light before the program is started with incomplete
    // settings.
    if (!out.flush()) throw std::runtime_error("cannot write " + SettingsPath());
}

std::string ProgramUnderTest::ReadSettings() const { return ReadWholeFile(SettingsPath()); }

ProgramProcess& ProgramUnderTest::Start(const EnvironmentChanges& environment) {
    return StartCommand({program_.string()}, environment);
}

ProgramProcess& ProgramUnderTest::StartCommand(std::vector<std::string> args, const EnvironmentChanges& environment) {
    // Standard output and error of each instance go to a log of its own beside the
    // program's folder, so they never mix with the shots.
    const std::string log = (root_ / ("output-" + std::to_string(processes_.size()) + ".log")).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error duplicates the already opened standard output, so this action must follow the
    // open. Both then share one file position and don't overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<std::string> env = EnvironmentWith(environment);
    std::vector<char*> argv = PointersTo(args), envp = PointersTo(env);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so the message is built from that and not from
    // errno.
    if (error != 0) throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(error));
    // Each process is held by pointer, so references handed out earlier stay valid when the vector
    // grows with a later start.
    processes_.push_back(std::make_unique<ProgramProcess>(pid, log));
    return *processes_.back();
}

}  // namespace e2e
