// Driving the real program from outside, as a user on the rig's X desktop would: a private
// copy of the built program in a fresh folder (so its settings file and default shots land
// there), started as a child process, found by its windows, given key presses and clicks
// through XTest (xdotool), watched for the files it writes, and stopped again.
//
// Everything waits by polling with a time-out (kWaitTimeout unless given), never by a fixed
// sleep alone; a wait answers false or nothing when the time runs out, so the test says what
// it waited for (add program.Stderr() to the message: it shows what the program said).
//
//   ProgramUnderTest program;                              // copies the program
//   program.WriteSettings("[Flags]\nBMP256=0\nGIF=1\n");   // pictavan.ini beside the copy
//   ProgramProcess& p = program.Start();                   // a new instance (more may follow)
//   std::optional<WindowId> main = p.WaitForMainWindow();  // visible "Orvik Pictavan" of this pid
//   PressKey("Print");                                     // to whoever holds the key
//   WaitForCompleteFile(program.Folder() + "shot0000.GIF");
//   p.Close(*main);                                        // the "X" panel: settings are written
//   std::optional<int> status = p.WaitForExit();           // exit code; 128 + n after signal n
//
// ProgramUnderTest
//   Folder()            the copy's folder, ending in "/" (the program's folder as it sees it)
//   ProgramPath()       the copied executable
//   SettingsPath()      Folder() + "pictavan.ini"
//   WriteSettings(text) writes pictavan.ini (do it before Start: it is read at start-up)
//   ReadSettings()      its text now ("" when there is none)
//   Start(env)          starts an instance; env changes the inherited environment: a name with
//                       a value sets it, with std::nullopt removes it. The process belongs to
//                       this object, which kills and reaps whatever still runs when it goes.
//   StartCommand(argv, env)  the same for any command line: the copy with options
//                       ({ProgramPath(), "--shot"}), or the program behind a launcher
//                       (setpriv ...); a name without "/" is looked up on PATH.
//   The program's path comes from the build (PICTAVAN_PROGRAM); the environment variable of
//   the same name overrides it.
//
// ProgramProcess (one started instance)
//   Pid(), Running()    whether it still runs, from its state (waitpid), not from kill -0
//   WaitForExit(t)      its exit code once it has ended (reaped), or nothing on time-out
//   Terminate()         SIGTERM, then SIGKILL if it lingers; reaped. No settings are written
//                       this way: use Close for the program's own shutdown.
//   Stderr()            what it wrote to standard error (and standard output) so far
//   FindWindow(title)   a visible top-level window of this process whose title is `title`
//                       exactly (letter case aside), now; WaitForWindow(title, t) polls for it;
//                       WaitForMainWindow(t) = WaitForWindow("Orvik Pictavan", t). A wait
//                       gives up early when the process ends.
//   WaitForWindowGone(window, t)  until the window is no longer visible
//   Close(main)         clicks the main window's "X" panel (the full shutdown)
//
// Free functions
//   PressKey(keys)              XTest key press(es) as `xdotool key` names them ("Print")
//   PressKeyIn(window, keys)    activates the window first, then presses
//   Click(window, x, y, button) moves the pointer to (x, y) of the window and clicks
//   ActivateWindow(window)      makes it the window manager's active window and waits for it
//   ActiveWindow(), FocusWindow()  the window manager's active window (_NET_ACTIVE_WINDOW) and
//                               the window with the keyboard focus, now (nothing when none)
//   WaitForCompleteFile(path)   until the file exists, is a whole BMP, GIF or JPEG (by its own
//                               length field or end marker; other files: any content) and its
//                               size has stopped changing
//   PollUntil(done, t)          the polling loop under all of these
//   RunTool(argv)               runs a command-line tool: its exit status and standard output
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::milliseconds;
using WindowId = unsigned long;

// Generous: the machines that run the suite are shared and often loaded.
inline constexpr Milliseconds kWaitTimeout = 20s;

// Name -> value to set, or std::nullopt to remove the variable.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

struct ToolResult {
    int status = -1;  // exit code; -1 when the tool could not be run or did not exit
    std::string output;
};
ToolResult RunTool(const std::vector<std::string>& argv);

// Calls `done` every few milliseconds until it answers true or `timeout` passes; its last answer.
bool PollUntil(const std::function<bool()>& done, Milliseconds timeout = kWaitTimeout);

void PressKey(const std::string& keys);
void PressKeyIn(WindowId window, const std::string& keys);
void Click(WindowId window, int x, int y, int button = 1);
bool ActivateWindow(WindowId window, Milliseconds timeout = kWaitTimeout);
std::optional<WindowId> ActiveWindow();
std::optional<WindowId> FocusWindow();
bool WaitForCompleteFile(const std::string& path, Milliseconds timeout = kWaitTimeout);

class ProgramProcess {
public:
    ProgramProcess(pid_t pid, std::string stderrPath);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running();
    std::optional<int> WaitForExit(Milliseconds timeout = kWaitTimeout);
    void Terminate();
    std::string Stderr() const;

    std::optional<WindowId> FindWindow(const std::string& title);
    std::optional<WindowId> WaitForWindow(const std::string& title, Milliseconds timeout = kWaitTimeout);
    std::optional<WindowId> WaitForMainWindow(Milliseconds timeout = kWaitTimeout);
    bool WaitForWindowGone(WindowId window, Milliseconds timeout = kWaitTimeout);
    void Close(WindowId mainWindow);

private:
    void Kill();

    pid_t pid_;
    std::string stderrPath_;
    std::optional<int> exitStatus_;
};

class ProgramUnderTest {
public:
    ProgramUnderTest();
    ~ProgramUnderTest();
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    std::string Folder() const;
    std::string ProgramPath() const;
    std::string SettingsPath() const;
    void WriteSettings(const std::string& text) const;
    std::string ReadSettings() const;

    ProgramProcess& Start(const EnvironmentChanges& environment = {});
    ProgramProcess& StartCommand(std::vector<std::string> argv, const EnvironmentChanges& environment = {});

private:
    std::filesystem::path root_;     // the temporary folder: the program's folder and the logs
    std::filesystem::path program_;  // root_/bin/pictavan
    std::vector<std::unique_ptr<ProgramProcess>> processes_;
};

}  // namespace e2e
