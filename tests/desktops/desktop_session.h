// What a test beside a desktop session (desktop_session.sh) asks of it: who holds Print, what
// the desktop's own tools ran, a shell line run in the session as its user would, and the
// commands README.md gives for that desktop. Then the README's two ways to Print on a desktop,
// as test bodies each desktop's tests run with their own recipe.
#pragma once

#include "platform/desktop_environment.h"
#include "program_under_test.h"

#include <string>
#include <vector>

namespace e2e {

std::string Environment(const char* name);

// "core held\n", "xi2 free\n" and so on: what the X server answers a grab of Print of that kind.
std::string Probe(const std::string& kind);

// How many times the desktop ran its own screenshot tool; the arguments of each `pictavan` it ran.
int DesktopScreenshots();
std::vector<std::string> DesktopCommands();

// Runs `line` with sh in the session, as its user; its exit status.
int RunInSession(const std::string& line);

// The gsettings commands in README.md's bullet for `desktop` ("MATE") in the list that follows
// the line beginning with `listIntro`, in their order.
std::vector<std::string> ReadmeCommands(const std::string& listIntro, const std::string& desktop);
inline const char* const kFreeingPrint = "To free Print from the desktop's own tool";
inline const char* const kBindingPrint = "To bind Print to `pictavan --shot` instead";

// One desktop as its tests see it.
struct DesktopRecipes {
    DesktopEnvironment environment;
    std::string readmeName;      // its bullet in README.md's lists
    std::string grabKind;        // "core" or "xi2": how the desktop grabs Print
    std::string resetLine;       // gives the settings the recipes change their defaults back
    bool bindingNeedsFreeing;    // README says: free Print first, then bind
    bool programKeepsPrint;      // a running program of ours gets the press over the binding
};

// The desktop holds Print as it comes (its settings reset; none of our programs runs).
void ExpectTheDesktopHoldsPrint(const DesktopRecipes& desktop);

// The running program, refused Print, tells how to free it with the README's own commands and
// takes the key once they have run: a real Print writes our shot and the desktop's tool does
// not run. Where the program keeps Print, the commands still make the desktop let go.
void ExpectFreeingPrintGivesItToTheProgram(const DesktopRecipes& desktop);

// With the program running, after the README's binding commands a real Print writes one shot
// and the program runs on: the desktop runs `pictavan --shot` (run here, where the program is),
// or, where the program keeps Print, the program takes it itself. With the program gone, the
// desktop runs the command.
void ExpectBindingPrintRunsTheShotCommand(const DesktopRecipes& desktop);

}  // namespace e2e
