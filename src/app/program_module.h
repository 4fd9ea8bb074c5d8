// The program with its windows is a module of its own, loaded by the program's small start
// only when it is to run: the short commands (--shot above all, which a desktop runs at
// every Print key) then load no toolkit.
#pragma once

#include <string>

// The module's entry: runs the program with its windows; its exit status.
extern "C" int PictavanRunProgram(int argc, char** argv);
inline constexpr const char* kProgramEntry = "PictavanRunProgram";

// Beside the program (a build or an unpacked archive) or, for an installed program, where
// the build installs it.
std::string ProgramModulePath(const std::string& programFolder);

// Loads the module and runs the program; its exit status, or 1 with the reason on stderr
// when the module cannot be loaded.
int RunProgramModule(int argc, char** argv);
