// The program with its windows is a module of its own, loaded by the program's small start
// only when it is to run: the short commands (--shot above all, which a desktop runs at
// every Print key) then load no toolkit.
#pragma once

#include <string>

// The module's entry: runs the program with its windows; its exit status.
extern "C" int PictavanRunProgram(int argc, char** argv);
inline constexpr const char* kProgramEntry = "PictavanRunProgram";

// The two places the module may lie, for a program in `programFolder` (ending in "/"):
// beside it (a build, an unpacked archive), or in the library folder of the tree the program
// was installed to, found relative to the program so that the tree may lie under any prefix.
struct ModulePlaces {
    std::string beside;
    std::string installed;
};
ModulePlaces ProgramModulePlaces(const std::string& programFolder);

// Beside the program when it is there, else in its install tree.
std::string ProgramModulePath(const std::string& programFolder);

// Loads the module and runs the program; its exit status, or 1 with the reason on stderr
// when the module cannot be loaded.
int RunProgramModule(int argc, char** argv);
