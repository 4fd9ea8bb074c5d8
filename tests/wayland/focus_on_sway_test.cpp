// The keyboard focus after a shot with the main window shown, on the sway rig: sway focuses a
// window it maps, yet the focus ends where it was before the shot, on another program's
// window (the known window of this test process) or on ours.
#include "e2e/program_under_test.h"
#include "known_window.h"
#include "program_copy.h"
#include "rig_support.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace wayland_rig {
namespace {

const QString kMainTitle = QStringLiteral("Orvik Pictavan");
const QString kKnownTitle = QStringLiteral("janela conhecida");

bool SwayCommand(const QString& command) { return RunTool(QStringLiteral("swaymsg"), {command}).status == 0; }

QString FocusedTitle() {
    for (const QJsonObject& window : Windows())
        if (window.value(QStringLiteral("focused")).toBool()) return window.value(QStringLiteral("name")).toString();
    return {};
}

// The title of the window that has the focus before the shot.
class FocusAfterShotOnSway : public testing::TestWithParam<const char*> {};

TEST_P(FocusAfterShotOnSway, StaysOnTheWindowThatHadIt) {
    const QString focused = QString::fromUtf8(GetParam());
    ASSERT_TRUE(PollUntil([] { return !WindowTitled(kKnownTitle); })) << "a known window of an earlier test";
    KnownWindow known;
    known.show();
    ASSERT_TRUE(PollUntil([&] { return SwayCommand(QStringLiteral("[title=\"%1\"] floating enable").arg(kKnownTitle)); }));
    ProgramCopy program;
    program.WriteSettings(program.ShotSettings("Full", /*inTray=*/false));
    program.Start();
    ASSERT_TRUE(PollUntil([] { return WindowTitles().contains(kMainTitle); })) << program.Output();
    ASSERT_TRUE(PollUntil([&] {
        SwayCommand(QStringLiteral("[title=\"^%1$\"] focus").arg(focused));
        return FocusedTitle() == focused;
    })) << "the focus is on " << FocusedTitle().toStdString();

    ASSERT_EQ(program.RunAgain({QStringLiteral("--shot")}), 0) << program.Output();
    const std::string file = (program.Folder() + QStringLiteral("shot0000.BMP")).toStdString();
    ASSERT_TRUE(e2e::WaitForCompleteFile(file)) << "no " << file << "; the program said:\n" << program.Output();
    ASSERT_TRUE(PollUntil([] { return WindowTitles().contains(kMainTitle); })) << "the window did not come back";
    // The focus may pass through our window while it maps; where it rests is what counts.
    EXPECT_TRUE(PollUntil([&] { return FocusedTitle() == focused; }, 3s)) << "the focus is on " << FocusedTitle().toStdString();
    PollUntil([] { return false; }, 1500ms);
    EXPECT_EQ(FocusedTitle(), focused);
    EXPECT_TRUE(program.Running()) << program.Output();
}

INSTANTIATE_TEST_SUITE_P(Windows, FocusAfterShotOnSway, testing::Values("janela conhecida", "Orvik Pictavan"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return QString::fromUtf8(info.param) == kKnownTitle ? std::string("AnotherProgram")
                                                                                 : std::string("Ours");
                         });

}  // namespace
}  // namespace wayland_rig
