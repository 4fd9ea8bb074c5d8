/*
 * Finds the module with the windows, loads it and hands control to its entry, whose exit status
 * becomes the result.
 */
#include "program_module.h"

#include "core/program_folder.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

std::string ProgramModulePath(const std::string& programFolder) {
    const std::string beside = programFolder + PICTAVAN_MODULE_NAME;
    std::error_code ignored;
    // If the check itself fails, exists gives false and the installed path is used.
    return std::filesystem::exists(beside, ignored) ? beside : std::string(PICTAVAN_INSTALL_MODULE);
}

int RunProgramModule(int argc, char** argv) {
    const std::string path = ProgramModulePath(ProgramFolder());
    // Never unloaded: the toolkit's exit handlers run from it after this returns.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto* run = module ? reinterpret_cast<decltype(&PictavanRunProgram)>(dlsym(module, kProgramEntry)) : nullptr;
    // Reached with null both when loading fails and when the entry is not found; dlerror describes
    // whichever happened last.
    if (!run) {
        std::fprintf(stderr, "pictavan: não foi possível carregar %s: %s\n", path.c_str(), dlerror());
        return 1;
    }
    return run(argc, argv);
}
