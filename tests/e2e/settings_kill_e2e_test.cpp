// The real program killed (SIGKILL) at random moments of its shutdown, while it writes the
// settings file: the file is always the old one or the whole new one, and once the program
// has started again no temporary file of a write is left beside it.
#include "program_under_test.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace e2e {
namespace {

constexpr int kKills = 8;
constexpr int kLatestKillMs = 25;

// Our own settings, in an order and with a comment the program would not write itself.
const char* const kOldSettings = "; kept by hand\n[Flags]\nBMP256=1\n[PosWin]\nX=600\nY=300\n";

// The temporary files of settings writes in `folder`: ".pictavan.ini." and six more characters.
std::vector<std::string> TemporariesIn(const std::string& folder) {
    const std::string prefix = ".pictavan.ini.";
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && name.size() == prefix.size() + 6) found.push_back(name);
    }
    return found;
}

bool WholeNewSettings(const std::string& text) {
    // The program writes every key of its own; the last one it writes is the timer's interval.
    return text.find("[PosWin]") != std::string::npos && text.find("\nIntervalo=") != std::string::npos &&
           text.ends_with("\n");
}

TEST(SettingsKill, KilledDuringTheWriteLeavesAWholeFileAndNoTemporaryAfterTheNextStart) {
    ProgramUnderTest program;
    std::mt19937 random(std::random_device{}());
    for (int kill = 0; kill < kKills; ++kill) {
        program.WriteSettings(kOldSettings);
        ProgramProcess& process = program.Start();
        const std::optional<WindowId> main = process.WaitForMainWindow();
        ASSERT_TRUE(main) << process.Stderr();
        const int killAfterMs = int(random() % (kLatestKillMs + 1));
        process.Close(*main);
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
        ::kill(process.Pid(), SIGKILL);
        ASSERT_TRUE(process.WaitForExit());
        const std::string now = program.ReadSettings();
        EXPECT_TRUE(now == kOldSettings || WholeNewSettings(now))
            << "killed " << killAfterMs << " ms after the click, the settings file reads:\n" << now;
    }
    // What a write cut short at its very end leaves, whether or not the kills above hit one.
    std::ofstream(program.Folder() + ".pictavan.ini.Ab12Cd") << "[Flags]\nBMP";
    ProgramProcess& next = program.Start();
    ASSERT_TRUE(next.WaitForMainWindow()) << next.Stderr();
    EXPECT_EQ(TemporariesIn(program.Folder()), std::vector<std::string>{});
    next.Terminate();
}

}  // namespace
}  // namespace e2e
