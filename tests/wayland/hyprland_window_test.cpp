// The active window's frame out of hyprctl's answers, as Hyprland writes them (cut down to
// the members read).
#include "platform/wayland/hyprland/hyprland_window.h"

#include <gtest/gtest.h>

namespace {

QByteArray Window(const char* fullscreen) {
    return QByteArray(R"({"address": "0x55d1c0a0b0c0", "mapped": true, "hidden": false, "at": [2010, 70],
        "size": [800, 600], "workspace": {"id": 2, "name": "2"}, "floating": true, "monitor": 1,
        "class": "kitty", "title": "~", "fullscreen": )") + fullscreen + "}";
}

TEST(ActiveWindowFrame, IsTheWindowsBoxWithTheBorderAroundIt) {
    EXPECT_EQ(ActiveWindowFrame(Window("0"), 2), QRect(2008, 68, 804, 604));
    EXPECT_EQ(ActiveWindowFrame(Window("1"), 2), QRect(2008, 68, 804, 604)) << "maximized keeps its border";
    EXPECT_EQ(ActiveWindowFrame(Window("2"), 2), QRect(2010, 70, 800, 600)) << "fullscreen has none";
    EXPECT_EQ(ActiveWindowFrame(Window("true"), 2), QRect(2010, 70, 800, 600)) << "fullscreen, as older releases say";
}

TEST(ActiveWindowFrame, NoWindowWhenHyprlandTellsNoneOrSomethingElse) {
    EXPECT_EQ(ActiveWindowFrame("{}", 2), std::nullopt) << "no active window";
    EXPECT_EQ(ActiveWindowFrame("Invalid", 2), std::nullopt) << "not JSON";
    EXPECT_EQ(ActiveWindowFrame(R"({"at": [0, 0]})", 2), std::nullopt) << "no size";
    EXPECT_EQ(ActiveWindowFrame(R"({"at": [0, 0], "size": [0, 600]})", 2), std::nullopt) << "an empty window";
    EXPECT_EQ(ActiveWindowFrame(R"({"at": "0,0", "size": [800, 600]})", 2), std::nullopt) << "not a pair";
}

TEST(IntegerOption, ReadsGetoptionsAnswer) {
    EXPECT_EQ(IntegerOption(R"({"option": "general:border_size", "int": 3, "set": true })"), 3);
    EXPECT_EQ(IntegerOption("no such option"), std::nullopt);
}

// Two monitors: a scaled one at 0,0 and the primary one right of it.
const QByteArray kMonitors = R"([
    {"id": 0, "name": "eDP-1", "width": 2880, "height": 1800, "x": 0, "y": 0, "scale": 1.50, "focused": false},
    {"id": 1, "name": "DP-2", "width": 2560, "height": 1440, "x": 1920, "y": 0, "scale": 1.00, "focused": true}])";

TEST(PrimaryMonitor, IsFoundByNameElseByPlace) {
    const auto byName = PrimaryMonitor(kMonitors, QStringLiteral("DP-2"), QPoint(0, 0));
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->position, QPoint(1920, 0));
    EXPECT_EQ(byName->scale, 1.0);
    const auto byPlace = PrimaryMonitor(kMonitors, QStringLiteral("offscreen"), QPoint(0, 0));
    ASSERT_TRUE(byPlace);
    EXPECT_EQ(byPlace->position, QPoint(0, 0));
    EXPECT_EQ(byPlace->scale, 1.5);
    EXPECT_EQ(PrimaryMonitor(kMonitors, QStringLiteral("HDMI-1"), QPoint(5, 5)), std::nullopt);
    EXPECT_EQ(PrimaryMonitor("[]", QStringLiteral("DP-2"), QPoint(0, 0)), std::nullopt);
    EXPECT_EQ(PrimaryMonitor("not json", QStringLiteral("DP-2"), QPoint(0, 0)), std::nullopt);
}

}  // namespace
