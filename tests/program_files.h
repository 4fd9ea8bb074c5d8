// The program is two files: its start, and beside it the module with its windows, which the
// start loads from its own folder. A test or benchmark that runs a copy of the program copies
// both.
#pragma once

#include <cstdlib>
#include <filesystem>

inline constexpr const char* kProgramModuleName = "pictavan-program.so";

// Copies the program `built` to `to`, with the module beside it when there is one there (an
// installed program finds its module where it was installed).
inline void CopyProgram(const std::filesystem::path& built, const std::filesystem::path& to) {
    std::filesystem::copy_file(built, to);
    const std::filesystem::path module = built.parent_path() / kProgramModuleName;
    if (std::filesystem::exists(module)) std::filesystem::copy_file(module, to.parent_path() / kProgramModuleName);
}

// The program to test: the one PICTAVAN_PROGRAM names in the environment (a rig that runs
// from a copy of its own names the copy there), else `built`, the one the build names (may
// be null); empty when neither names one.
inline std::filesystem::path ProgramToTest(const char* built) {
    const char* fromEnvironment = std::getenv("PICTAVAN_PROGRAM");
    if (fromEnvironment && *fromEnvironment) return fromEnvironment;
    return built ? built : std::filesystem::path();
}
