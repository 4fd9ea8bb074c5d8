/*
 * Finds the module holding the windowed program, loads it and passes control to its entry, whose
 * exit status is returned.
 */
#include "program_module.h"

#include "core/program_folder.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

ModulePlaces ProgramModulePlaces(const std::string& programFolder) {
    // Normalising edits the text only: ".." is folded without reading the disk or following links.
    const std::filesystem::path installed = std::filesystem::path(programFolder) / PICTAVAN_MODULE_FROM_BINDIR;
    return {programFolder + PICTAVAN_MODULE_NAME, installed.lexically_normal().string()};
}

std::string ProgramModulePath(const std::string& programFolder) {
    ModulePlaces places = ProgramModulePlaces(programFolder);
    std::error_code ignored;
    // When neither exists, the installed path is returned and is the one the load error names.
    return std::filesystem::exists(places.beside, ignored) ? places.beside : places.installed;
}

int RunProgramModule(int argc, char** argv) {
    const std::string path = ProgramModulePath(ProgramFolder());
    // Never unloaded: the toolkit's exit handlers run from it after this returns.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A failed dlopen skips dlsym, so dlerror below still gives the loading failure.
    auto* run = module ? reinterpret_cast<decltype(&PictavanRunProgram)>(dlsym(module, kProgramEntry)) : nullptr;
    if (!run) {
        std::fprintf(stderr, "pictavan: não foi possível carregar %s: %s\n", path.c_str(), dlerror());
        return 1;
    }
    return run(argc, argv);
}
