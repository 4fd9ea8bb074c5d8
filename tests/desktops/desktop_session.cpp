/*
 * Runs the two README recipes for the Print key against a live desktop session and checks who ends
 * up with each press. The session is reached only through outside tools and logs: the grab probe
 * tells who holds the key, a run script named in the environment executes shell lines, and log
 * files show what the desktop launched. Both recipe bodies first reset the desktop's settings and
 * see it hold Print, and only then start the program, run the commands parsed from README.md and
 * press the key. The logs are compared with counts taken earlier in the same test, so those counts
 * must be read before the press they judge.
 */
#include "desktop_session.h"

#include "forms/print_key_notice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace e2e {
namespace {

const char* kSettings = "[PosWin]\nX=600\nY=300\n[Flags]\nBMP256=0\nBMPTrue=1\nGIF=0\nJPG=0\n[Config]\nFull=1\n";

// A press reaches the desktop's tool, our shot or the desktop's command within this time.
constexpr Milliseconds kPressSettles = 3s;
// The program asks for Print again every 2 s; the desktop lets go well within that.
constexpr Milliseconds kDesktopLetsGo = 2500ms;

// A file that cannot be opened gives no lines, so a log that does not exist yet counts as zero
// runs.
std::vector<std::string> LinesOf(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// The `...` spans of `text` that are gsettings commands.
std::vector<std::string> GsettingsSpans(const std::string& text) {
    // Backticks are taken in pairs, and the search resumes after the closing one so that it cannot
    // open the next span. From "`gsettings reset a b`, then `pictavan --shot`" only the first span
    // is kept; an unpaired backtick ends the scan.
    std::vector<std::string> commands;
    for (std::size_t open = text.find('`'); open != std::string::npos;) {
        const std::size_t close = text.find('`', open + 1);
        if (close == std::string::npos) break;
        const std::string span = text.substr(open + 1, close - open - 1);
        if (span.rfind("gsettings ", 0) == 0) commands.push_back(span);
        open = text.find('`', close + 1);
    }
    return commands;
}

bool DesktopGrab(const DesktopRecipes& desktop, const std::string& state) {
    // The whole output is compared, so a probe that failed and printed nothing counts as neither
    // "held" nor "free", and a poll on either state keeps waiting.
    return Probe(desktop.grabKind) == desktop.grabKind + " " + state + "\n";
}

// A failed ASSERT returns from this function only, so callers look at HasFatalFailure() before
// they go on.
void RunReadmeCommands(const std::string& listIntro, const DesktopRecipes& desktop) {
    const std::vector<std::string> commands = ReadmeCommands(listIntro, desktop.readmeName);
    ASSERT_FALSE(commands.empty()) << "README.md gives no command for " << desktop.readmeName << " after \""
                                   << listIntro << "\"";
    for (const std::string& command : commands) ASSERT_EQ(RunInSession(command), 0) << command;
}

// Presses again on every round, because a press made before the program has the key is lost to it.
// Several presses may therefore land, so this suits only tests that do not count shots.
bool PressPrintUntilWritten(const std::string& file) {
    return PollUntil([&] {
        PressKey("Print");
        return WaitForCompleteFile(file, 1s);
    });
}

}  // namespace

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string Probe(const std::string& kind) { return RunTool({PICTAVAN_PRINT_GRAB_PROBE, kind}).output; }

int DesktopScreenshots() { return int(LinesOf(Environment("PICTAVAN_DESKTOP_SCREENSHOT_LOG")).size()); }

std::vector<std::string> DesktopCommands() {
    std::vector<std::string> arguments;
    for (const std::string& line : LinesOf(Environment("PICTAVAN_DESKTOP_COMMAND_LOG"))) {
        const std::size_t space = line.find(' ');  // after the time stamp
        // A line without a space still adds an entry, an empty one, so the size stays the number
        // of runs; "17 --shot" gives "--shot".
        arguments.push_back(space == std::string::npos ? "" : line.substr(space + 1));
    }
    return arguments;
}

// The line travels as one argument, so its "&&" and quotes reach the session's shell intact.
int RunInSession(const std::string& line) { return RunTool({Environment("PICTAVAN_DESKTOP_RUN"), line}).status; }

std::vector<std::string> ReadmeCommands(const std::string& listIntro, const std::string& desktop) {
    std::vector<std::string> lines = LinesOf(PICTAVAN_SOURCE_DIR "/README.md");
    auto line = lines.begin();
    while (line != lines.end() && line->rfind(listIntro, 0) != 0) ++line;
    if (line == lines.end()) return {};
    // The list: its bullets ("- NAME: ...") and their indented continuations, up to a blank line.
    std::string bullet;
    bool inList = false, inBullet = false;
    for (++line; line != lines.end(); ++line) {
        // Blank lines between the intro and the first bullet are skipped; the first one after a
        // bullet ends the list.
        if (line->empty()) {
            if (inList) break;
            continue;
        }
        if (line->rfind("- ", 0) == 0) {
            inList = true;
            // Decided anew at each bullet, so the next desktop's bullet stops the collecting. The
            // colon keeps a name from matching a longer one that begins with it.
            inBullet = line->rfind("- " + desktop + ":", 0) == 0;
        }
        if (inBullet) bullet += *line + "\n";
    }
    return GsettingsSpans(bullet);
}

void ExpectTheDesktopHoldsPrint(const DesktopRecipes& desktop) {
    ASSERT_EQ(RunInSession(desktop.resetLine), 0) << desktop.resetLine;
    ASSERT_TRUE(PollUntil([&] { return DesktopGrab(desktop, "held"); })) << "the desktop does not hold Print";
}

// The program started while the desktop holds Print, its main window up; null after a failure.
ProgramProcess* StartWhileTheDesktopHoldsPrint(const DesktopRecipes& desktop, ProgramUnderTest& program) {
    ExpectTheDesktopHoldsPrint(desktop);
    // The ASSERTs in the call above leave only that function; without this check the program would
    // start against a desktop in an unknown state.
    if (::testing::Test::HasFatalFailure()) return nullptr;
    program.WriteSettings(kSettings);
    ProgramProcess& process = program.Start();
    if (process.WaitForMainWindow()) return &process;
    ADD_FAILURE() << "no main window; the program said:\n" << process.Stderr();
    return nullptr;
}

void ExpectFreeingPrintGivesItToTheProgram(const DesktopRecipes& desktop) {
    const std::string notice = PrintKeyHeldNotice(desktop.environment);
    // With no commands found this loop checks nothing; RunReadmeCommands below is what fails on an
    // empty list.
    for (const std::string& command : ReadmeCommands(kFreeingPrint, desktop.readmeName))
        EXPECT_NE(notice.find(command), std::string::npos) << "the notice does not give " << command << ":\n" << notice;

    ProgramUnderTest program;
    ProgramProcess* const started = StartWhileTheDesktopHoldsPrint(desktop, program);
    if (!started) return;
    ProgramProcess& process = *started;
    if (!desktop.programKeepsPrint) {
        const std::optional<WindowId> box = process.WaitForWindow("Informação");
        ASSERT_TRUE(box) << "no notice of the key held by the desktop; the program said:\n" << process.Stderr();
        PressKeyIn(*box, "Return");
        EXPECT_TRUE(process.WaitForWindowGone(*box));
    }
    const int desktopShots = DesktopScreenshots();

    RunReadmeCommands(kFreeingPrint, desktop);
    if (::testing::Test::HasFatalFailure()) return;
    // Until the desktop has let go, a press would still be its own. Where the program grabs the
    // same way, it may take the key before the desktop's free grab is seen here.
    const bool seenFree = PollUntil([&] { return DesktopGrab(desktop, "free"); }, kDesktopLetsGo);
    if (desktop.programKeepsPrint) {
        EXPECT_TRUE(seenFree) << "the desktop still holds Print";
    }
    EXPECT_TRUE(PressPrintUntilWritten(program.Folder() + "shot0000.BMP")) << process.Stderr();
    EXPECT_EQ(DesktopScreenshots(), desktopShots) << "the desktop's screenshot tool ran";
    EXPECT_TRUE(process.Running()) << process.Stderr();
}

void ExpectBindingPrintRunsTheShotCommand(const DesktopRecipes& desktop) {
    ProgramUnderTest program;
    ProgramProcess* const started = StartWhileTheDesktopHoldsPrint(desktop, program);
    if (!started) return;
    ProgramProcess& process = *started;
    const int desktopShots = DesktopScreenshots();
    const std::size_t commandsBefore = DesktopCommands().size();
    const std::string shot = program.Folder() + "shot0000.BMP";

    if (desktop.bindingNeedsFreeing) RunReadmeCommands(kFreeingPrint, desktop);
    RunReadmeCommands(kBindingPrint, desktop);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(PollUntil([&] { return DesktopGrab(desktop, "held"); }, kPressSettles))
        << "the desktop does not hold Print for the command";
    PressKey("Print");
    const auto desktopRanCommand = [&] { return DesktopCommands().size() > commandsBefore; };
    // The result is dropped on purpose: either outcome ends the wait, and the branches below
    // decide which one was right for this desktop.
    PollUntil([&] { return desktopRanCommand() || std::filesystem::exists(shot); }, kPressSettles);
    if (desktop.programKeepsPrint) {
        EXPECT_FALSE(desktopRanCommand()) << "the desktop took the press from the program";
    } else {
        ASSERT_TRUE(desktopRanCommand()) << "the desktop ran no pictavan; a shot of ours: "
                                         << std::filesystem::exists(shot);
        EXPECT_EQ(DesktopCommands().back(), "--shot");
        // The desktop ran it in the session; the program runs here, so the command does as well.
        ProgramProcess& request = program.StartCommand({program.ProgramPath(), "--shot"});
        EXPECT_EQ(request.WaitForExit(), 0) << request.Stderr();
    }
    EXPECT_TRUE(WaitForCompleteFile(shot)) << process.Stderr();
    // A passing run waits out the full 3 s here, since only that time shows that no second shot
    // follows.
    EXPECT_FALSE(WaitForCompleteFile(program.Folder() + "shot0001.BMP", kPressSettles))
        << "one press made two shots";
    EXPECT_EQ(DesktopScreenshots(), desktopShots) << "the desktop's screenshot tool ran";
    EXPECT_TRUE(process.Running()) << process.Stderr();

    // Without the program the press is the desktop's, and it runs the command.
    process.Terminate();
    // Counted afresh, because the earlier press may have added an entry: with 0 before it and 1
    // now, only a second entry proves that this press ran the command.
    const std::size_t commandsWithout = DesktopCommands().size();
    PressKey("Print");
    ASSERT_TRUE(PollUntil([&] { return DesktopCommands().size() > commandsWithout; }, kPressSettles))
        << "with the program gone, Print ran no pictavan";
    EXPECT_EQ(DesktopCommands().back(), "--shot");
}

}  // namespace e2e
