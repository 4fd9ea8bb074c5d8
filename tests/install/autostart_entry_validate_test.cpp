// The autostart entry the settings window writes, checked by desktop-file-validate, the
// desktop's own reader of the format: the program's path survives every character a
// folder name may hold.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/autostart.h"
#include "unit/test_files.h"

namespace {

struct Validation {
    int status = -1;
    std::string output;
};

Validation Validate(const std::string& entry) {
    Validation result;
    const std::string command = "desktop-file-validate '" + entry + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) result.output += buffer.data();
    result.status = pclose(pipe);
    return result;
}

TEST(AutostartEntry, PassesDesktopFileValidateForAnyProgramPath) {
    const char* paths[] = {
        "/usr/bin/pictavan",
        "/home/ana/Meus Programas/pictavan",
        "/opt/a\"quote/pictavan",
        "/opt/$HOME/pictavan",
        "/opt/back\\slash/pictavan",
        "/opt/100%/pictavan",
        "/opt/`tick`/pictavan",
        "/opt/fotos ção/pictavan",
    };
    for (const char* path : paths) {
        TempDir config;
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        WriteAutostartEntry(path);
        const Validation validation = Validate(AutostartEntryPath());
        EXPECT_EQ(validation.status, 0) << path << "\n" << validation.output;
        EXPECT_EQ(validation.output.find("error"), std::string::npos) << path << "\n" << validation.output;
        EXPECT_EQ(validation.output.find("warning"), std::string::npos) << path << "\n" << validation.output;
    }
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
