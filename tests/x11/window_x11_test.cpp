// The active window and its outer rectangle with a real window manager (openbox) and with
// none, and the search for a window by title.
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x11_window_search.h"
#include "x11_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::string Hex(xcb_window_t w) {
    std::ostringstream s;
    s << "0x" << std::hex << w;
    return s.str();
}

// The frame's outer rectangle as xwininfo and xprop report it: the client's absolute
// position and size widened by _NET_FRAME_EXTENTS (left, right, top, bottom).
TRect FrameRectByTheTools(xcb_window_t client) {
    const std::string info = CommandOutput("xwininfo -id " + Hex(client));
    const std::string extents = CommandOutput("xprop -id " + Hex(client) + " _NET_FRAME_EXTENTS");
    const long x = NumberAfter(info, "Absolute upper-left X:");
    const long y = NumberAfter(info, "Absolute upper-left Y:");
    const long w = NumberAfter(info, "Width:");
    const long h = NumberAfter(info, "Height:");
    long left = 0, right = 0, top = 0, bottom = 0;
    const std::size_t eq = extents.find('=');
    if (eq == std::string::npos || std::sscanf(extents.c_str() + eq + 1, "%ld, %ld, %ld, %ld", &left, &right, &top, &bottom) != 4)
        ADD_FAILURE() << "no frame extents: " << extents;
    return {std::int32_t(x - left), std::int32_t(y - top), std::int32_t(x + w + right), std::int32_t(y + h + bottom)};
}

// The frame window's own geometry: the second witness.
TRect WindowRectByXwininfo(xcb_window_t window) {
    const std::string info = CommandOutput("xwininfo -id " + Hex(window));
    const long x = NumberAfter(info, "Absolute upper-left X:");
    const long y = NumberAfter(info, "Absolute upper-left Y:");
    const long border = NumberAfter(info, "Border width:");
    const long w = NumberAfter(info, "Width:") + 2 * border;
    const long h = NumberAfter(info, "Height:") + 2 * border;
    return {std::int32_t(x), std::int32_t(y), std::int32_t(x + w), std::int32_t(y + h)};
}

struct SearchCase {
    const char* stored;  // the window's title
    bool utf8;           // in _NET_WM_NAME, else in WM_NAME
    bool mapped;         // shown (and, with a window manager, put in a frame)
    const char* wanted;
    bool found;
};

// Each case looks first with no such window, then with it, then after it is gone.
void CheckWindowSearch(bool withWindowManager) {
    const SearchCase cases[] = {
        {"orvik PICTAVAN", true, false, "Orvik Pictavan", true},
        {"ORVIK PICTAVAN", false, true, "Orvik Pictavan", true},
        {"orvik pictavan", true, true, "Orvik Pictavan", true},
        {"Orvik Pictavan v1.1", true, false, "Orvik Pictavan", false},
        {"Orvik", false, false, "Orvik Pictavan", false},
        {"ÁREA ÚNICA", true, false, "área única", true},
    };
    TestDisplay display;
    auto desktop = X11Desktop::Connect();
    for (const SearchCase& k : cases) {
        SCOPED_TRACE(std::string(k.stored) + (k.utf8 ? " (_NET_WM_NAME" : " (WM_NAME") + (k.mapped ? ", mapped)" : ")"));
        EXPECT_FALSE(desktop->WindowSearch().TopLevelWindowExists(k.wanted)) << "before the window exists";
        const xcb_window_t w = display.CreateWindow({40, 40, 240, 140}, 0, k.stored, k.utf8);
        if (k.mapped) {
            display.Map(w);
            if (withWindowManager) {
                ASSERT_TRUE(WaitFor([&] { return display.Parent(w) != display.Root(); })) << "openbox put it in a frame";
            }
        }
        EXPECT_EQ(desktop->WindowSearch().TopLevelWindowExists(k.wanted), k.found);
        display.Destroy(w);
        EXPECT_FALSE(desktop->WindowSearch().TopLevelWindowExists(k.wanted)) << "after the window is gone";
    }
}

TEST(WithWindowManager, ActiveWindowAndItsFrameRect) {
    TestDisplay display;
    auto desktop = X11Desktop::Connect();
    X11ScreenAccess& screen = desktop->X11Screen();
    const xcb_window_t w = display.CreateWindow({300, 200, 700, 450}, 0, "frame test", true);
    display.Map(w);
    ASSERT_TRUE(WaitFor([&] { return screen.ForegroundWindow() == WindowHandle(w); })) << "openbox activates it";
    ASSERT_TRUE(WaitFor([&] { return CommandOutput("xprop -id " + Hex(w) + " _NET_FRAME_EXTENTS").find('=') != std::string::npos; }));

    const TRect rect = screen.WindowRect(w);
    EXPECT_EQ(rect, FrameRectByTheTools(w));
    EXPECT_EQ(rect, WindowRectByXwininfo(display.Parent(w))) << "the frame window itself";
    EXPECT_GT(rect.Width(), 400) << "the frame adds to the client";
    EXPECT_GT(rect.Height(), 250);

    display.Destroy(w);
    EXPECT_EQ(screen.WindowRect(w), TRect{}) << "a window that is gone has no rectangle";
}

TEST(WithWindowManager, WindowSearchByTitle) { CheckWindowSearch(true); }

TEST(NoWindowManager, NoActiveWindowAndPlainRects) {
    TestDisplay display;
    auto desktop = X11Desktop::Connect();
    X11ScreenAccess& screen = desktop->X11Screen();
    EXPECT_EQ(screen.ForegroundWindow(), std::nullopt);

    // A window manager that died may leave its last active window on the root.
    const xcb_window_t w = display.CreateWindow({50, 60, 256, 166}, 3, "no frame", true);
    display.Map(w);
    display.SetRootWindowProperty("_NET_ACTIVE_WINDOW", w);
    EXPECT_EQ(screen.ForegroundWindow(), std::nullopt) << "no window manager runs";
    display.DeleteRootProperty("_NET_ACTIVE_WINDOW");

    EXPECT_EQ(screen.WindowRect(w), (TRect{50, 60, 256, 166})) << "its X border included";
    display.Destroy(w);
    EXPECT_EQ(screen.WindowRect(w), TRect{});
    EXPECT_EQ(screen.WindowRect(0), TRect{});
}

TEST(NoWindowManager, WindowSearchByTitle) { CheckWindowSearch(false); }

}  // namespace
