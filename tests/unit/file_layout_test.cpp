// Where the settings file and the shots go: portable beside the program, or installed in the
// user's folders, for each kind of place the program may run from.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/file_layout.h"

namespace {

// The module's two places as the start sees them: beside the program, or in the library
// folder of the program's install tree.
constexpr const char* kModule = "pictavan-program.so";
constexpr const char* kFromBinFolder = "../lib/x86_64-linux-gnu/orvik-pictavan/pictavan-program.so";

struct Machine {
    std::string programFolder;
    std::set<std::string> files;
    std::set<std::string> writableFolders;
};

FileLayoutFacts FactsOf(const Machine& machine) {
    return {machine.programFolder,
            machine.programFolder + kModule,
            machine.programFolder + kFromBinFolder,
            [files = machine.files](const std::string& path) { return files.count(path) > 0; },
            [writable = machine.writableFolders](const std::string& folder) { return writable.count(folder) > 0; },
            [] { return std::string("/home/ana/.config"); },
            [] { return std::string("/home/ana/Imagens/"); }};
}

struct LayoutCase {
    const char* name;
    Machine machine;
    bool installed;
};

class FileLayoutChoice : public testing::TestWithParam<LayoutCase> {};

TEST_P(FileLayoutChoice, PicksTheLayoutAndItsFolders) {
    const LayoutCase& c = GetParam();
    const FileLayout layout = ChooseFileLayout(FactsOf(c.machine));
    EXPECT_EQ(layout.installed, c.installed);
    if (c.installed) {
        EXPECT_EQ(layout.settingsFolder, "/home/ana/.config/orvik-pictavan/");
        EXPECT_EQ(layout.defaultDestination, "/home/ana/Imagens/");
    } else {
        EXPECT_EQ(layout.settingsFolder, c.machine.programFolder);
        EXPECT_EQ(layout.defaultDestination, c.machine.programFolder);
    }
}

const std::string kSystemModule = "/usr/bin/../lib/x86_64-linux-gnu/orvik-pictavan/pictavan-program.so";
const std::string kHomeModule = "/home/ana/.local/bin/../lib/x86_64-linux-gnu/orvik-pictavan/pictavan-program.so";

INSTANTIATE_TEST_SUITE_P(
    Places, FileLayoutChoice,
    testing::Values(
        // A build folder or an unpacked archive the user owns: the module beside the program.
        LayoutCase{"WritableFolderElsewhere", {"/home/ana/pictavan/build/bin/", {"/home/ana/pictavan/build/bin/pictavan-program.so"}, {"/home/ana/pictavan/build/bin/"}}, false},
        // Installed, started by a user who cannot write there.
        LayoutCase{"InstallFolderReadOnly", {"/usr/bin/", {kSystemModule}, {}}, true},
        // Installed and started by root, who could write there but must not.
        LayoutCase{"InstallFolderWritableByRoot", {"/usr/bin/", {kSystemModule}, {"/usr/bin/"}}, true},
        // Installed under a prefix of the user's own (cmake --install --prefix ~/.local, or a
        // package unpacked there): the user may write there, and still it is installed.
        LayoutCase{"InstallTreeTheUserOwns", {"/home/ana/.local/bin/", {kHomeModule}, {"/home/ana/.local/bin/"}}, true},
        // A portable copy that happens to lie in an install tree's binary folder: the module
        // beside it is the one it loads.
        LayoutCase{"ModuleBesideInAnInstallTree", {"/home/ana/.local/bin/", {"/home/ana/.local/bin/pictavan-program.so", kHomeModule}, {"/home/ana/.local/bin/"}}, false},
        // Copied somewhere the user cannot write.
        LayoutCase{"ReadOnlyFolderElsewhere", {"/opt/pictavan/", {"/opt/pictavan/pictavan-program.so"}, {}}, true},
        // A settings file beside the program keeps it portable wherever it is.
        LayoutCase{"SettingsFileBesideAReadOnlyProgram", {"/opt/pictavan/", {"/opt/pictavan/pictavan.ini"}, {}}, false},
        LayoutCase{"SettingsFileInTheInstallFolder", {"/usr/bin/", {kSystemModule, "/usr/bin/pictavan.ini"}, {"/usr/bin/"}}, false}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

}  // namespace
