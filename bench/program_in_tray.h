// The real program as a benchmark drives it: a private copy in a fresh folder, started with a
// settings file that chooses one format, the whole screen, that folder as the destination and
// the start in the tray; each shot timed from the moment it was asked for to the moment its
// file was closed (inotify), as a user waits for it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using BenchClock = std::chrono::steady_clock;

// Starts a command, looked up on PATH, with its output thrown away, and waits for it; false
// when it did not run or did not end with 0.
bool RunQuietly(const std::vector<std::string>& argv);

// Runs a command-line tool (errors thrown away); its standard output.
std::string ToolOutput(const std::vector<std::string>& argv);

class ProgramInTray {
public:
    // `formatKey`: the format's flag in the settings file (BMP256, BMPTrue, GIF, JPG);
    // `extension`: its file's (".BMP"); `moreSettings`: whole sections added to the file;
    // `inTray` false starts it with its main window shown instead.
    ProgramInTray(std::string formatKey, std::string extension, const std::string& moreSettings = {},
                  bool inTray = true);
    ~ProgramInTray();
    ProgramInTray(const ProgramInTray&) = delete;
    ProgramInTray& operator=(const ProgramInTray&) = delete;

    pid_t Pid() const { return pid_; }
    // The moment the program was started.
    BenchClock::time_point StartedAt() const { return startedAt_; }
    std::filesystem::path Folder() const { return folder_; }

    // Asks until `inTray` answers true, for as long as a program may take to start.
    bool WaitUntil(const std::function<bool()>& inTray) const;

    // `ask` asks for one shot and gives the moment it asked; the seconds from then until the
    // shot file was closed, or nothing. The file is removed again, so every shot takes the
    // same number.
    std::optional<double> AskAndTime(const std::function<BenchClock::time_point()>& ask);

    // One run of `pictavan --shot`, timed from its start to the closed shot file (its own
    // exit, and its acceptance, awaited too), or nothing.
    std::optional<double> ShotCommandAndTime();

private:
    std::optional<BenchClock::time_point> WaitForClose(const std::string& name);

    std::string extension_;
    std::filesystem::path folder_;
    std::filesystem::path program_;
    pid_t pid_ = 0;
    BenchClock::time_point startedAt_;
    int watch_ = -1;
};
