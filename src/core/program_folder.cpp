/*
 * Finds the running binary through the /proc/self/exe link, so its folder does not depend on the
 * working directory.
 */
#include "program_folder.h"

#include <filesystem>

std::string ProgramPath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string ProgramFolder() {
    std::string folder = std::filesystem::path(ProgramPath()).parent_path().string();
    // If the link cannot be read, the empty path becomes "/".
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}
