// The program as installed: in a folder its user cannot write, started by an ordinary user
// with a home of their own. Shots go to the pictures folder, the settings to the XDG
// configuration folder (made private), nothing into the program's folder, and a restart
// brings the settings back.
#include "program_files.h"
#include "program_on_rig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kUser = 65534;  // nobody: an ordinary user with no rights of its own
// The main window's "JPEG - JPG" format button.
constexpr int kJpegRadioX = 15 + 8 + 6, kJpegRadioY = 45 + 80 + 8;

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// <root>/usr/bin/pictavan owned by root, and a home owned by the user holding Pictures/.
class InstalledProgram : public ProgramOnRigTest {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "starting the program as another user needs root";
        std::string pattern = (fs::temp_directory_path() / "pictavan-installed-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        root_ = pattern;
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
        fs::create_directories(BinFolder());
        CopyProgram(program_.ProgramPath(), Program());
        fs::create_directories(Home() / "Pictures");
        fs::create_directories(Home() / "run");
        for (const auto& entry : fs::recursive_directory_iterator(Home())) ASSERT_EQ(chown(entry.path().c_str(), kUser, kUser), 0);
        ASSERT_EQ(chown(Home().c_str(), kUser, kUser), 0);
        chmod(Home().c_str(), 0700);
        chmod((Home() / "run").c_str(), 0700);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!root_.empty()) fs::remove_all(root_, ignored);
    }

    fs::path BinFolder() const { return root_ / "usr/bin"; }
    fs::path Program() const { return BinFolder() / "pictavan"; }
    fs::path Home() const { return root_ / "home"; }
    fs::path Pictures() const { return Home() / "Pictures"; }
    fs::path SettingsFolder() const { return Home() / ".config/orvik-pictavan"; }

    // As the user, with their home and none of root's session (its bus refuses them).
    ProgramProcess& StartAsUser() {
        ProgramProcess& process = program_.StartCommand(
            {"setpriv", "--reuid=" + std::to_string(kUser), "--regid=" + std::to_string(kUser), "--clear-groups",
             Program().string()},
            {{"HOME", Home().string()},
             {"XDG_CONFIG_HOME", std::nullopt},
             {"XDG_RUNTIME_DIR", (Home() / "run").string()},
             {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}});
        main_ = process.WaitForMainWindow();
        EXPECT_TRUE(main_) << "no main window; the program said:\n" << process.Stderr();
        return process;
    }

    fs::path root_;
};

TEST_F(InstalledProgram, ShotsGoToThePicturesFolderAndSettingsToTheConfigFolderAndComeBack) {
    const std::set<std::string> installedFiles = Names(BinFolder());
    ProgramProcess& first = StartAsUser();
    ASSERT_TRUE(main_);
    PressKey("Print");
    ASSERT_TRUE(WaitForCompleteFile((Pictures() / "shot0000.BMP").string())) << first.Stderr();
    ASSERT_TRUE(first.WaitForMainWindow());
    struct stat shot{};
    ASSERT_EQ(stat((Pictures() / "shot0000.BMP").c_str(), &shot), 0);
    EXPECT_EQ(shot.st_uid, kUser);

    Click(*main_, kJpegRadioX, kJpegRadioY);
    first.Close(*main_);
    ASSERT_EQ(first.WaitForExit(), 0) << first.Stderr();

    struct stat folder{};
    ASSERT_EQ(stat(SettingsFolder().c_str(), &folder), 0) << "no settings folder; the program said:\n" << first.Stderr();
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    std::ifstream in(SettingsFolder() / "pictavan.ini", std::ios::binary);
    const std::string settings{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(settings.find("JPG=1\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Destino=" + Pictures().string() + "/\n"), std::string::npos) << settings;
    EXPECT_EQ(Names(BinFolder()), installedFiles) << "the program wrote into its own folder";

    // The restart reads the settings back: the next shot is a JPEG, numbered after the first.
    ProgramProcess& second = StartAsUser();
    ASSERT_TRUE(main_);
    PressKey("Print");
    EXPECT_TRUE(WaitForCompleteFile((Pictures() / "shot0001.JPG").string())) << second.Stderr();
    ASSERT_TRUE(second.WaitForMainWindow());
    second.Close(*main_);
    EXPECT_EQ(second.WaitForExit(), 0) << second.Stderr();
}

}  // namespace
}  // namespace e2e
