// The program's life as a user sees it: it starts, takes a shot on Print, refuses a second
// instance, ends through the "X" panel with the settings written, and says why when there is
// no X display to run on.
#include "program_under_test.h"
#include "x11/x11_test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace e2e {
namespace {

TEST(StartUp, PrintSavesAShotAndTheClosePanelWritesTheSettings) {
    ProgramUnderTest program;
    ProgramProcess& running = program.Start();
    const std::optional<WindowId> main = running.WaitForMainWindow();
    ASSERT_TRUE(main) << "no main window; the program said:\n" << running.Stderr();

    PressKey("Print");
    // No settings file: BMP 256 of the whole screen into the program's own folder.
    EXPECT_TRUE(WaitForCompleteFile(program.Folder() + "shot0000.BMP")) << running.Stderr();
    ASSERT_TRUE(running.WaitForMainWindow()) << "the main window did not come back after the shot";

    running.Close(*main);
    EXPECT_EQ(running.WaitForExit(), 0) << running.Stderr();
    const std::string settings = program.ReadSettings();
    EXPECT_NE(settings.find("[Flags]\nBMP256=1\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Destino=" + program.Folder() + "\n"), std::string::npos) << settings;
}

// What marks a running instance: a top-level window titled "Orvik Pictavan", letter case
// aside, whether it is shown or not.
enum class RunningMark { ThisProgram, ForeignHiddenWindow };

class SecondInstance : public testing::TestWithParam<RunningMark> {};

TEST_P(SecondInstance, ShowsTheNoticeAndEndsWhileTheFirstKeepsWorking) {
    ProgramUnderTest program;
    std::optional<TestDisplay> foreign;
    ProgramProcess* first = nullptr;
    if (GetParam() == RunningMark::ThisProgram) {
        first = &program.Start();
        ASSERT_TRUE(first->WaitForMainWindow()) << first->Stderr();
    } else {
        foreign.emplace().CreateWindow({10, 10, 110, 60}, 0, "orvik PICTAVAN", false);
    }

    ProgramProcess& second = program.Start();
    const std::optional<WindowId> notice = second.WaitForWindow("Informação");
    ASSERT_TRUE(notice) << "no notice from the second instance; it said:\n" << second.Stderr();
    EXPECT_FALSE(second.FindWindow("Orvik Pictavan")) << "the second instance made its main window";
    PressKeyIn(*notice, "Return");
    EXPECT_EQ(second.WaitForExit(), 0) << second.Stderr();

    if (!first) return;
    EXPECT_TRUE(first->Running());
    EXPECT_TRUE(first->FindWindow("Orvik Pictavan"));
    PressKey("Print");
    EXPECT_TRUE(WaitForCompleteFile(program.Folder() + "shot0000.BMP")) << "the first instance lost its hot key";
}

INSTANTIATE_TEST_SUITE_P(E2e, SecondInstance,
                         testing::Values(RunningMark::ThisProgram, RunningMark::ForeignHiddenWindow),
                         [](const testing::TestParamInfo<RunningMark>& info) {
                             return info.param == RunningMark::ThisProgram ? "ThisProgram" : "ForeignHiddenWindow";
                         });

struct NoDisplayCase {
    const char* name;
    EnvironmentChanges environment;
};

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, EndsWithAReasonOnStandardError) {
    ProgramUnderTest program;
    ProgramProcess& running = program.Start(GetParam().environment);
    const std::optional<int> status = running.WaitForExit();
    ASSERT_TRUE(status) << "still running without a display";
    EXPECT_NE(*status, 0);
    EXPECT_NE(running.Stderr().find("needs an X display"), std::string::npos) << running.Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    E2e, NoDisplay,
    testing::Values(NoDisplayCase{"Unset", {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}},
                    // No server listens there: the rig's server takes a free number near 0.
                    NoDisplayCase{"NobodyListening", {{"DISPLAY", ":7999"}}}),
    [](const testing::TestParamInfo<NoDisplayCase>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
