// The user's folders: the pictures folder from user-dirs.dirs and its fall-backs, and
// folders made private to the user.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "platform/xdg_folders.h"
#include "test_files.h"

namespace {

// Checks the search for the pictures folder in two layers and then the making of private folders.
// UserDirsValue only parses text, so its table touches no disk, while PicturesFolder also weighs
// the environment and the folders that exist. For that the fixture points HOME at a temporary
// folder, which keeps the results apart from the real user's setup. The environment belongs to the
// whole process, so these tests must not run in parallel threads.
struct UserDirsCase {
    const char* name;
    const char* fileText;
    const char* expected;
};

class UserDirs : public testing::TestWithParam<UserDirsCase> {};

TEST_P(UserDirs, ReadsThePicturesFolderAsTheShellWould) {
    // The last argument stands in for $HOME, whatever the environment says. An empty result means
    // no usable value, as for a relative or unquoted path.
    EXPECT_EQ(UserDirsValue(GetParam().fileText, "XDG_PICTURES_DIR", "/home/ana"), GetParam().expected);
}

// The last argument names each case after its row, and googletest wants such names unique and
// without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Files, UserDirs,
    testing::Values(
        UserDirsCase{"UnderHome", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                  "XDG_PICTURES_DIR=\"$HOME/Imagens\"\n", "/home/ana/Imagens"},
        UserDirsCase{"Absolute", "XDG_PICTURES_DIR=\"/srv/fotos\"\n", "/srv/fotos"},
        // Set to the home folder itself is how the tools switch a folder off.
        UserDirsCase{"HomeItself", "XDG_PICTURES_DIR=\"$HOME\"\n", "/home/ana"},
        UserDirsCase{"EscapedQuoteAndSpaces", "  XDG_PICTURES_DIR=\"$HOME/Minhas \\\"Fotos\\\"\"\n", "/home/ana/Minhas \"Fotos\""},
        UserDirsCase{"LastAssignmentWins", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/ana/B"},
        UserDirsCase{"Relative", "XDG_PICTURES_DIR=\"Imagens\"\n", ""},
        UserDirsCase{"Unquoted", "XDG_PICTURES_DIR=$HOME/Imagens\n", ""},
        UserDirsCase{"Unterminated", "XDG_PICTURES_DIR=\"$HOME/Imagens\n", ""},
        UserDirsCase{"CommentedOut", "#XDG_PICTURES_DIR=\"$HOME/Imagens\"\n", ""},
        UserDirsCase{"OtherKeyWithTheSamePrefix", "XDG_PICTURES_DIRS=\"$HOME/Imagens\"\n", ""},
        UserDirsCase{"EmptyFile", "", ""}),
    [](const testing::TestParamInfo<UserDirsCase>& info) { return info.param.name; });

// A home folder of its own for each case, with XDG_CONFIG_HOME unset.
class PicturesFolderTest : public testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("HOME")) oldHome_ = old;
        setenv("HOME", home_.Path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    // Runs before home_ is destroyed, so HOME no longer points at the folder when it is deleted.
    void TearDown() override { setenv("HOME", oldHome_.c_str(), 1); }
    std::string Home() const { return home_.Path().string(); }
    void WriteUserDirs(const std::string& text) const {
        std::filesystem::create_directories(home_.Path() / ".config");
        // The stream is a temporary that closes at the end of the statement, so the text is
        // written out before PicturesFolder looks for it.
        std::ofstream(home_.Path() / ".config/user-dirs.dirs") << text;
    }

    TempDir home_;
    std::string oldHome_;
};

// The steps build on one another in the same home folder, so their order matters. The result ends
// in a slash at each step.
TEST_F(PicturesFolderTest, PrefersTheNamedFolderThenPicturesThenHome) {
    EXPECT_EQ(PicturesFolder(), Home() + "/");

    std::filesystem::create_directory(home_.Path() / "Pictures");
    EXPECT_EQ(PicturesFolder(), Home() + "/Pictures/");

    // A named folder that does not exist would make the first shot fail: it is passed over.
    WriteUserDirs("XDG_PICTURES_DIR=\"$HOME/Imagens\"\n");
    EXPECT_EQ(PicturesFolder(), Home() + "/Pictures/");

    std::filesystem::create_directory(home_.Path() / "Imagens");
    EXPECT_EQ(PicturesFolder(), Home() + "/Imagens/");
}

TEST_F(PicturesFolderTest, ReadsUserDirsFromXdgConfigHome) {
    TempDir config;
    std::filesystem::create_directory(home_.Path() / "Fotos");
    std::ofstream(config.Path() / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n";
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    EXPECT_EQ(ConfigHome(), config.Path().string());
    EXPECT_EQ(PicturesFolder(), Home() + "/Fotos/");
    // A relative XDG_CONFIG_HOME is ignored, as the base directory rules say.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(ConfigHome(), Home() + "/.config");
}

TEST(MakePrivateFolders, MakesEachMissingFolderForTheOwnerOnlyAndLeavesOthersAlone) {
    TempDir root;
    std::filesystem::create_directory(root.Path() / "shared");
    // The umask can narrow the rights a new folder gets, so the mode is set outright to have a
    // known value to compare with later.
    chmod((root.Path() / "shared").c_str(), 0755);
    const std::filesystem::path folder = root.Path() / "shared/config/orvik-pictavan";
    ASSERT_EQ(MakePrivateFolders(folder), 0);
    for (const auto& made : {root.Path() / "shared/config", folder}) {
        struct stat info{};
        ASSERT_EQ(stat(made.c_str(), &info), 0);
        // The mask drops the file type and keeps the permission bits together with set-user-ID,
        // set-group-ID and sticky.
        EXPECT_EQ(info.st_mode & 07777, 0700u) << made;
    }
    struct stat shared{};
    stat((root.Path() / "shared").c_str(), &shared);
    EXPECT_EQ(shared.st_mode & 07777, 0755u);
    EXPECT_EQ(MakePrivateFolders(folder), 0) << "an existing folder is no error";

    std::ofstream(root.Path() / "file") << "x";
    // A plain file cannot hold a folder, and the failure comes back as the errno value.
    EXPECT_EQ(MakePrivateFolders(root.Path() / "file/sub"), ENOTDIR);
}

}  // namespace
