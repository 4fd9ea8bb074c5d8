// The program on a MATE session (with-mate.sh): marco binds Print to the desktop's screenshot
// tool with a core grab, so the program, started after it, is refused the key and asks again
// every 2 s. The README's commands for MATE, run in the session as a user pastes them.
#include "desktop_session.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

const DesktopRecipes kMate{
    DesktopEnvironment::Mate, "MATE", "core",
    "gsettings reset org.mate.Marco.global-keybindings run-command-screenshot && "
    "gsettings reset org.mate.Marco.keybinding-commands command-screenshot",
    false, false};

TEST(MateRecipes, FreeingPrintGivesItToTheRunningProgram) { ExpectFreeingPrintGivesItToTheProgram(kMate); }

TEST(MateRecipes, PrintBoundToTheShotCommandRunsIt) { ExpectBindingPrintRunsTheShotCommand(kMate); }

}  // namespace
}  // namespace e2e
