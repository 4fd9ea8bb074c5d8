// Where the settings file and the shots go: portable beside the program, or installed in the
// user's folders, for each kind of place the program may run from.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/file_layout.h"
#include "test_files.h"

namespace {

struct Machine {
    std::string programFolder;
    std::string installFolder = "/usr/bin/";
    std::set<std::string> files;
    std::set<std::string> writableFolders;
};

FileLayoutFacts FactsOf(const Machine& machine) {
    return {machine.programFolder,
            machine.installFolder,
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

INSTANTIATE_TEST_SUITE_P(
    Places, FileLayoutChoice,
    testing::Values(
        // A build folder or an unpacked archive the user owns.
        LayoutCase{"WritableFolderElsewhere", {"/home/ana/pictavan/build/bin/", "/usr/bin/", {}, {"/home/ana/pictavan/build/bin/"}}, false},
        // Installed, started by a user who cannot write there.
        LayoutCase{"InstallFolderReadOnly", {"/usr/bin/", "/usr/bin/", {}, {}}, true},
        // Installed and started by root, who could write there but must not.
        LayoutCase{"InstallFolderWritableByRoot", {"/usr/bin/", "/usr/bin/", {}, {"/usr/bin/"}}, true},
        // Copied somewhere the user cannot write.
        LayoutCase{"ReadOnlyFolderElsewhere", {"/opt/pictavan/", "/usr/bin/", {}, {}}, true},
        // A settings file beside the program keeps it portable wherever it is.
        LayoutCase{"SettingsFileBesideAReadOnlyProgram", {"/opt/pictavan/", "/usr/bin/", {"/opt/pictavan/pictavan.ini"}, {}}, false},
        LayoutCase{"SettingsFileInTheInstallFolder", {"/usr/bin/", "/usr/bin/", {"/usr/bin/pictavan.ini"}, {"/usr/bin/"}}, false},
        // The install folder as the build spells it, without the final slash.
        LayoutCase{"InstallFolderWithoutSlash", {"/usr/local/bin/", "/usr/local/bin", {}, {"/usr/local/bin/"}}, true}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// The program's folder comes from /proc/self/exe, with every link resolved; the build may
// name the install folder through a link (/bin -> usr/bin on merged systems).
TEST(FileLayoutInstallFolder, IsKnownThroughASymbolicLink) {
    TempDir root;
    std::filesystem::create_directories(root.Path() / "usr/bin");
    std::filesystem::create_directory_symlink("usr/bin", root.Path() / "bin");
    Machine machine{(root.Path() / "usr/bin").string() + "/", (root.Path() / "bin").string() + "/", {}, {}};
    machine.writableFolders.insert(machine.programFolder);
    EXPECT_TRUE(ChooseFileLayout(FactsOf(machine)).installed);
}

}  // namespace
