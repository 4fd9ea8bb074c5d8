// pictavan --shot and the command line of the real program on the rig: a request reaches the
// program in the tray over the session bus and writes a shot; it is refused while an area is
// being picked; without a running program or a bus it says so; the bus name marks a running
// instance; and the program runs without a bus, only without the channel.
#include "program_on_rig.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <optional>
#include <string>
#include <vector>

namespace e2e {
namespace {

const char* const kPickTitle = "Selecione a área da tela";
// No bus address, and none of the places where one is looked for without it: the runtime
// folder's "bus" socket and the X display's autolaunch.
const EnvironmentChanges kNoBus = {
    {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}, {"XDG_RUNTIME_DIR", std::nullopt}, {"DISPLAY", std::nullopt}};

using ShotCommandTest = ProgramOnRigTest;

// Runs the program's copy with `options` and waits for it to end.
struct Finished {
    std::optional<int> status;
    std::string output;
};
Finished RunCopy(ProgramUnderTest& program, std::vector<std::string> options, const EnvironmentChanges& environment = {}) {
    options.insert(options.begin(), program.ProgramPath());
    ProgramProcess& process = program.StartCommand(options, environment);
    const std::optional<int> status = process.WaitForExit();
    return {status, process.Stderr()};
}

TEST_F(ShotCommandTest, AskedOfTheProgramInTheTrayWritesAShotAndTheWindowStaysHidden) {
    ProgramProcess& process = Start();
    ASSERT_TRUE(main_);
    MapEvents mainWindow(display_, *main_);
    ASSERT_TRUE(ToTray(process));

    const Finished shot = RunCopy(program_, {"--shot"});
    EXPECT_EQ(shot.status, 0) << shot.output;
    EXPECT_EQ(shot.output, "");
    ASSERT_TRUE(WaitForCompleteFile(program_.Folder() + "shot0000.BMP")) << process.Stderr();
    // The next request, after the shot, is taken as well: nothing was left half done.
    EXPECT_EQ(RunCopy(program_, {"--shot"}).status, 0);
    EXPECT_TRUE(WaitForCompleteFile(program_.Folder() + "shot0001.BMP")) << process.Stderr();
    EXPECT_EQ(mainWindow.Maps(), 0) << "the window was shown for a shot asked for in the tray";
    EXPECT_TRUE(FindTrayIcon(process));
}

TEST_F(ShotCommandTest, IsRefusedWhileAnAreaIsBeingPicked) {
    ProgramProcess& process = Start("[Config]\nFull=0\nWindow=0\nCut=1\nArea=0\n");
    ASSERT_TRUE(main_);
    PressKey("Print");
    const std::optional<WindowId> pick = process.WaitForWindow(kPickTitle);
    ASSERT_TRUE(pick) << process.Stderr();

    const Finished refused = RunCopy(program_, {"--shot"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("já está tirando um shot"), std::string::npos) << refused.output;

    PickAreaWithTwoClicks(100, 100, 300, 250);
    ASSERT_TRUE(WaitForCompleteFile(program_.Folder() + "shot0000.BMP")) << process.Stderr();
    ASSERT_TRUE(process.WaitForMainWindow());
    // The refused request left nothing behind: one shot only.
    EXPECT_FALSE(std::filesystem::exists(program_.Folder() + "shot0001.BMP"));
}

struct CommandCase {
    const char* name;
    std::vector<std::string> options;
    EnvironmentChanges environment;
    int status;
    const char* saying;  // part of what it prints
};

class CommandLine : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandLine, EndsWithItsStatusAndSaysWhy) {
    const CommandCase& c = GetParam();
    ProgramUnderTest program;
    const Finished finished = RunCopy(program, c.options, c.environment);
    EXPECT_EQ(finished.status, c.status) << finished.output;
    EXPECT_NE(finished.output.find(c.saying), std::string::npos) << finished.output;
}

INSTANTIATE_TEST_SUITE_P(
    E2e, CommandLine,
    testing::Values(
        CommandCase{"ShotWithNoProgramRunning", {"--shot"}, {}, 1, "O Orvik Pictavan não está em execução."},
        CommandCase{"ShotWithoutASessionBus", {"--shot"}, kNoBus, 1, "barramento de sessão"},
        CommandCase{"UnknownOption", {"--fast"}, {}, 2, "argumento desconhecido: --fast\nUso: pictavan"},
        CommandCase{"Version", {"--version"}, {}, 0, "Orvik Pictavan 1.1\n"},
        CommandCase{"Help", {"--help"}, {}, 0, "--shot"}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// Another process owns the program's bus name: the program is a second instance, even
// though no window of the first one can be found.
TEST(BusName, OwnedElsewhereMakesTheProgramASecondInstance) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "the rig has no session bus";
    ASSERT_TRUE(bus.registerService(PICTAVAN_APP_ID)) << "the name is taken already";

    ProgramUnderTest program;
    ProgramProcess& second = program.Start();
    const std::optional<WindowId> notice = second.WaitForWindow("Informação");
    ASSERT_TRUE(notice) << "no notice; the program said:\n" << second.Stderr();
    EXPECT_FALSE(second.FindWindow("Orvik Pictavan"));
    PressKeyIn(*notice, "Return");
    EXPECT_EQ(second.WaitForExit(), 0) << second.Stderr();
    bus.unregisterService(PICTAVAN_APP_ID);
}

// A refused second start brings the running copy back from the tray, over the same channel.
TEST_F(ShotCommandTest, ASecondStartBringsTheRunningCopyBackFromTheTray) {
    ProgramProcess& first = Start();
    ASSERT_TRUE(main_);
    ASSERT_TRUE(ToTray(first));

    ProgramProcess& second = program_.Start();
    const std::optional<WindowId> notice = second.WaitForWindow("Informação");
    ASSERT_TRUE(notice) << "no notice; the program said:\n" << second.Stderr();
    EXPECT_TRUE(first.WaitForMainWindow()) << "the running copy stayed in the tray\n" << first.Stderr();
    EXPECT_TRUE(PollUntil([&] { return !FindTrayIcon(first); })) << "its icon stayed in the tray";
    PressKeyIn(*notice, "Return");
    EXPECT_EQ(second.WaitForExit(), 0) << second.Stderr();

    // Back as if restored by hand: Print shows it again after the shot.
    ExpectShotAroundHiddenWindow(display_, first, *main_, program_.Folder() + "shot0000.BMP");
}

TEST_F(ShotCommandTest, WithoutASessionBusTheProgramRunsAndTakesShotsSilently) {
    EnvironmentChanges noBus = kNoBus;
    noBus.erase("DISPLAY");
    ProgramProcess& process = program_.Start(noBus);
    main_ = process.WaitForMainWindow();
    ASSERT_TRUE(main_) << process.Stderr();
    EXPECT_FALSE(process.FindWindow("Informação")) << "a notice instead of the program";
    PressKey("Print");
    EXPECT_TRUE(WaitForCompleteFile(program_.Folder() + "shot0000.BMP")) << process.Stderr();
    ASSERT_TRUE(process.WaitForMainWindow());
    process.Close(*main_);
    EXPECT_EQ(process.WaitForExit(), 0) << process.Stderr();
}

}  // namespace
}  // namespace e2e
