// The autostart entry that makes the program start at logon: where it goes, what it holds,
// how the program's path is quoted, and how failures show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/autostart.h"
#include "test_files.h"

namespace {

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        Set(value);
    }
    ~ScopedEnv() { Set(old_); }

private:
    void Set(const std::optional<std::string>& value) {
        if (value) {
            setenv(name_, value->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> old_;
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The keys of the [Desktop Entry] group, values as written (still escaped).
std::map<std::string, std::string> ParseEntry(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "[Desktop Entry]");
    std::map<std::string, std::string> keys;
    while (std::getline(lines, line)) {
        const auto equals = line.find('=');
        EXPECT_NE(equals, std::string::npos) << line;
        EXPECT_TRUE(keys.emplace(line.substr(0, equals), line.substr(equals + 1)).second) << "twice: " << line;
    }
    return keys;
}

// Undoes the escapes of a string value: \s \n \t \r \\.
std::string UnescapeStringValue(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        ++i;
        if (i == value.size()) {
            ADD_FAILURE() << "dangling backslash";
            break;
        }
        switch (value[i]) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            default: ADD_FAILURE() << "unknown escape \\" << value[i]; break;
        }
    }
    return out;
}

// Splits an Exec command line into arguments the way a launcher does: a double-quoted
// argument takes \" \` \$ \\ as the character itself; "%%" is a literal percent and any
// other % starts a field code, which must not appear here. Characters that need quoting
// must not appear unquoted.
std::vector<std::string> SplitExec(const std::string& exec) {
    std::vector<std::string> args;
    std::size_t i = 0;
    auto percent = [&](std::string& arg) {
        if (i + 1 < exec.size() && exec[i + 1] == '%') {
            arg += '%';
            ++i;
        } else {
            ADD_FAILURE() << "field code in " << exec;
        }
    };
    while (i < exec.size()) {
        if (exec[i] == ' ') {
            ++i;
            continue;
        }
        std::string arg;
        if (exec[i] == '"') {
            for (++i; i < exec.size() && exec[i] != '"'; ++i) {
                if (exec[i] == '\\') {
                    ++i;
                    EXPECT_TRUE(i < exec.size() && std::string("\"`$\\").find(exec[i]) != std::string::npos)
                        << "bad escape in " << exec;
                    arg += exec[i];
                } else if (exec[i] == '%') {
                    percent(arg);
                } else {
                    EXPECT_TRUE(exec[i] != '`' && exec[i] != '$') << "unescaped " << exec[i] << " in " << exec;
                    arg += exec[i];
                }
            }
            EXPECT_LT(i, exec.size()) << "unclosed quote in " << exec;
            ++i;
        } else {
            for (; i < exec.size() && exec[i] != ' '; ++i) {
                EXPECT_EQ(std::string("\t\n\"'\\><~|&;$*?#()`").find(exec[i]), std::string::npos)
                    << "unquoted reserved character in " << exec;
                if (exec[i] == '%') {
                    percent(arg);
                } else {
                    arg += exec[i];
                }
            }
        }
        args.push_back(arg);
    }
    return args;
}

class AutostartEntry : public testing::Test {
protected:
    std::string ConfigHome() const { return temp.File("config"); }
    std::string EntryFile() const { return ConfigHome() + "/autostart/orvik-pictavan.desktop"; }
    std::map<std::string, std::string> Written() { return ParseEntry(ReadText(EntryFile())); }

    TempDir temp;
    ScopedEnv configHome{"XDG_CONFIG_HOME", ConfigHome()};
};

TEST_F(AutostartEntry, IsADesktopEntryThatRunsTheProgram) {
    WriteAutostartEntry("/opt/pictavan/pictavan");
    ASSERT_EQ(AutostartEntryPath(), EntryFile());
    const auto keys = Written();
    EXPECT_EQ(keys.at("Type"), "Application");
    EXPECT_EQ(keys.at("Name"), "Orvik Pictavan");
    EXPECT_EQ(keys.at("Icon"), PICTAVAN_APP_ID) << "the installed icon";
    EXPECT_FALSE(keys.at("Comment").empty());
    const std::string text = ReadText(EntryFile());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the last line ends in a newline";
    EXPECT_EQ(SplitExec(UnescapeStringValue(keys.at("Exec"))), std::vector<std::string>{"/opt/pictavan/pictavan"});
    struct stat folder{};
    ASSERT_EQ(stat((ConfigHome() + "/autostart").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u) << "new configuration folders are private";
}

TEST_F(AutostartEntry, AwkwardPathsComeBackAsOneArgument) {
    const std::string paths[] = {
        "/home/ana/Meus programas/pictavan",
        "/tmp/say \"cheese\"/pictavan",
        "/tmp/$HOME/pictavan",
        "/tmp/back\\slash/pictavan",
        "/tmp/100%/pictavan %f",
        "/tmp/`id`/it's;&|<>*?#()~/pictavan",
        "/tmp/line\nbreak\tand\rreturn/pictavan",
        "/tmp/\\\\\"$`%% all\\ at once",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        WriteAutostartEntry(path);
        const std::string exec = Written().at("Exec");
        EXPECT_EQ(exec.find('\n'), std::string::npos);
        EXPECT_EQ(SplitExec(UnescapeStringValue(exec)), std::vector<std::string>{path});
    }
}

TEST_F(AutostartEntry, RewritingReplacesTheWholeEntryAndLeavesNoTemporaryFile) {
    WriteAutostartEntry("/a/very/long/path/that/makes/a/longer/entry/than/the/next/one/pictavan");
    WriteAutostartEntry("/b/pictavan");
    EXPECT_EQ(SplitExec(UnescapeStringValue(Written().at("Exec"))), std::vector<std::string>{"/b/pictavan"});
    int files = 0;
    for (const auto& item : std::filesystem::directory_iterator(ConfigHome() + "/autostart")) {
        EXPECT_EQ(item.path().filename(), "orvik-pictavan.desktop");
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(AutostartEntry, RemovingDeletesTheEntryAndIsSilentWhenThereIsNone) {
    EXPECT_NO_THROW(RemoveAutostartEntry()) << "nothing written yet, not even the folder";
    WriteAutostartEntry("/opt/pictavan/pictavan");
    ASSERT_TRUE(std::filesystem::exists(EntryFile()));
    RemoveAutostartEntry();
    EXPECT_FALSE(std::filesystem::exists(EntryFile()));
    EXPECT_NO_THROW(RemoveAutostartEntry());
}

// Folders that cannot hold the entry, made so that they fail for root too.
TEST_F(AutostartEntry, AFailedWriteRaisesAnErrorNamingTheFileAndTheReason) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"configuration folder is a file", [&] { std::ofstream(ConfigHome()) << "x"; }, "Not a directory"},
        {"autostart folder is a file",
         [&] {
             std::filesystem::create_directories(ConfigHome());
             std::ofstream(ConfigHome() + "/autostart") << "x";
         },
         "Not a directory"},
        {"entry is a folder with something in it",
         [&] { std::filesystem::create_directories(EntryFile() + "/inside"); }, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(ConfigHome());
        c.spoil();
        try {
            WriteAutostartEntry("/opt/pictavan/pictavan");
            ADD_FAILURE() << "no error";
        } catch (const AutostartError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("\"" + EntryFile() + "\""), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
        if (std::filesystem::is_directory(ConfigHome() + "/autostart")) {
            for (const auto& item : std::filesystem::directory_iterator(ConfigHome() + "/autostart")) {
                EXPECT_EQ(item.path().filename(), "orvik-pictavan.desktop") << "temporary file left";
            }
        }
    }
}

// A real launcher: GLib's, which desktops use to run autostart entries. It starts a script
// at an awkward path with no arguments. (GLib looks for the program before it turns "%%" into
// "%", so a path with a percent is left out here; the quoting test above covers it.)
TEST_F(AutostartEntry, GioLaunchesTheProgramAtAnAwkwardPath) {
    if (std::system("command -v gio >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    }
    const std::string folder = temp.File("my \"pro$gram\" `files` \\ here");
    std::filesystem::create_directories(folder);
    const std::string program = folder + "/pictavan";
    const std::string marker = temp.File("started");
    // The marker appears whole, by a rename, so the test never reads half of it.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$#\" > '" << marker << ".part' && mv '"
                           << marker << ".part' '" << marker << "'\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);

    WriteAutostartEntry(program);
    const std::string launch = "gio launch '" + EntryFile() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(launch.c_str()), 0);
    for (int wait = 0; wait < 500 && !std::filesystem::exists(marker); ++wait) {
        usleep(10000);
    }
    EXPECT_EQ(ReadText(marker), program + "|0");
}

TEST(AutostartEntryPath, FollowsXdgConfigHomeElseTheHomeFolder) {
    struct Case {
        std::optional<std::string> configHome;
        std::string expected;
    };
    const Case cases[] = {
        {"/srv/cfg", "/srv/cfg/autostart/orvik-pictavan.desktop"},
        {std::nullopt, "/home/ana/.config/autostart/orvik-pictavan.desktop"},
        {"", "/home/ana/.config/autostart/orvik-pictavan.desktop"},
        {"relative/cfg", "/home/ana/.config/autostart/orvik-pictavan.desktop"},
    };
    ScopedEnv home("HOME", "/home/ana");
    for (const Case& c : cases) {
        ScopedEnv configHome("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(AutostartEntryPath(), c.expected) << c.configHome.value_or("(unset)");
    }
}

}  // namespace
