// The focused window's frame out of sway's layout tree (the JSON of GET_TREE as sway 1.7
// writes it, cut down to the members read).
#include "platform/wayland/sway/sway_tree.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// An output with one workspace holding a tiled window and a floating one; `focus` names the
// node that has the focus.
QByteArray Tree(const char* focus) {
    auto focused = [focus](const char* name) { return QByteArray(qstrcmp(name, focus) == 0 ? "true" : "false"); };
    return R"({"type":"root","focused":false,"rect":{"x":0,"y":0,"width":1920,"height":1080},"nodes":[
      {"type":"output","name":"HEADLESS-1","focused":false,"rect":{"x":0,"y":0,"width":1920,"height":1080},"nodes":[
        {"type":"workspace","name":"1","focused":)" + focused("workspace") + R"(,
         "rect":{"x":0,"y":0,"width":1920,"height":1056},
         "nodes":[{"type":"con","id":7,"pid":301,"name":"tiled","focused":)" + focused("tiled") + R"(,
                   "rect":{"x":0,"y":21,"width":960,"height":1035},"deco_rect":{"x":0,"y":0,"width":960,"height":21}}],
         "floating_nodes":[{"type":"floating_con","id":9,"pid":302,"name":"floating","focused":)" + focused("floating") + R"(,
                   "rect":{"x":837,"y":447,"width":246,"height":163},"deco_rect":{"x":0,"y":0,"width":246,"height":19}}]}]}]})";
}

TEST(FocusedWindowFrame, IsTheFocusedNodeWithTheTitleBarAboveIt) {
    EXPECT_EQ(FocusedWindowFrame(Tree("tiled")), QRect(0, 0, 960, 1056));
    EXPECT_EQ(FocusedWindowFrame(Tree("floating")), QRect(837, 428, 246, 182));
}

TEST(FocusedWindowFrame, NoWindowWhenAWorkspaceOrNothingHasTheFocus) {
    EXPECT_EQ(FocusedWindowFrame(Tree("workspace")), std::nullopt) << "an empty workspace";
    EXPECT_EQ(FocusedWindowFrame(Tree("none")), std::nullopt);
    EXPECT_EQ(FocusedWindowFrame("not json"), std::nullopt);
}

TEST(FocusedWindow, IsTheFocusedWindowsIdAndProcess) {
    for (const auto& [focus, id, pid] : {std::tuple{"tiled", 7, 301}, std::tuple{"floating", 9, 302}}) {
        const std::optional<SwayWindow> window = FocusedWindow(Tree(focus));
        ASSERT_TRUE(window.has_value()) << focus;
        EXPECT_EQ(window->id, id) << focus;
        EXPECT_EQ(window->pid, pid) << focus;
    }
    EXPECT_FALSE(FocusedWindow(Tree("workspace")).has_value()) << "an empty workspace";
}

}  // namespace
