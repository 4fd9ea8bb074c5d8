// The whole program on the sway rig, driven as a user would: its tray icon on swaybar
// (StatusNotifierItem) brings the window back when clicked, and the notice about the Print
// key comes once.
#include "program_copy.h"
#include "rig_support.h"

#include <gtest/gtest.h>

namespace wayland_rig {
namespace {

const QString kMainTitle = QStringLiteral("Orvik Pictavan");
// The settings of a user who has seen the notice already.
const QByteArray kNoticeSeen = "[Linux]\r\nAvisoPrintScreen=1\r\n";

bool Shows(const QString& title) { return WindowTitles().contains(title); }

TEST(ProgramOnSway, TheTrayIconOnSwaybarBringsTheWindowBack) {
    ProgramCopy program;
    program.WriteSettings("[Config]\r\nTray=1\r\n" + kNoticeSeen);
    ASSERT_TRUE(TrayItems().isEmpty()) << "another icon is on the bar";
    program.Start();
    ASSERT_TRUE(PollUntil([] { return !TrayItems().isEmpty(); })) << "no icon on the bar; the program said:\n"
                                                                  << program.Output();
    EXPECT_FALSE(Shows(kMainTitle)) << "started in the tray, yet the window shows";
    // swaybar puts the one icon at the right end of the bar at the top.
    ASSERT_TRUE(Pointer({QStringLiteral("move"), QStringLiteral("1910"), QStringLiteral("10"), QStringLiteral("click"),
                         QStringLiteral("left")}));
    EXPECT_TRUE(PollUntil([] { return Shows(kMainTitle); })) << "a click on the icon did not bring the window back";
    EXPECT_TRUE(program.Running());
}

TEST(ProgramOnSway, TheNoticeAboutThePrintKeyComesOnce) {
    ProgramCopy program;
    program.WriteSettings("[Flags]\r\nGIF=1\r\n");
    program.Start();
    // The notice is a box of its own, once the desktop has said it offers no key.
    ASSERT_TRUE(PollUntil([] { return WindowTitles().contains(QStringLiteral("Information")); }))
        << "no notice; windows: " << WindowTitles().join(QStringLiteral(", ")).toStdString() << "\n"
        << program.Output();
    // wtype's keyboard is the seat's only one: the pause lets the box bind it first.
    ASSERT_EQ(RunTool(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("400"), QStringLiteral("-k"),
                                                QStringLiteral("Return")})
                  .status,
              0);
    ASSERT_TRUE(PollUntil([] { return WindowTitles() == QStringList{kMainTitle}; })) << program.Output();
    EXPECT_TRUE(PollUntil([&] { return program.ReadSettings().contains("AvisoPrintScreen=1"); }))
        << program.ReadSettings().toStdString();
    EXPECT_TRUE(program.ReadSettings().contains("GIF=1")) << "the user's settings were lost";
}

TEST(ProgramOnSway, TheNoticeDoesNotComeWhenRemembered) {
    ProgramCopy program;
    program.WriteSettings(kNoticeSeen);
    program.Start();
    ASSERT_TRUE(PollUntil([] { return Shows(kMainTitle); })) << program.Output();
    EXPECT_EQ(WindowTitles(), QStringList{kMainTitle});
}

}  // namespace
}  // namespace wayland_rig
