// Print held through XInput2 beside the core grabs, against another client that grabs it
// through XInput2 as desktops do (Cinnamon's muffin): before us or after us, Print is ours.
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_hot_key.h"
#include "x11_test_support.h"

#include <xcb/xinput.h>

#include <gtest/gtest.h>

namespace {

constexpr xcb_input_device_id_t kVirtualCoreKeyboard = 3;
constexpr std::uint32_t kLockCombinations[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// Another client grabbing Print through XInput2 on the virtual core keyboard, as a window
// manager does; it keeps what it got while it lives.
class XInputGrabber {
public:
    // How many of the Print keycodes' lock combinations the server refused.
    int GrabPrint() {
        std::free(xcb_input_xi_query_version_reply(display_.c(), xcb_input_xi_query_version(display_.c(), 2, 0), nullptr));
        const std::uint32_t mask = XCB_INPUT_XI_EVENT_MASK_KEY_PRESS;
        int refused = 0;
        for (xcb_keycode_t keycode : display_.PrintKeycodes()) {
            auto* reply = xcb_input_xi_passive_grab_device_reply(
                display_.c(),
                xcb_input_xi_passive_grab_device(display_.c(), XCB_CURRENT_TIME, display_.Root(), XCB_NONE, keycode,
                                                 kVirtualCoreKeyboard, std::size(kLockCombinations), 1,
                                                 XCB_INPUT_GRAB_TYPE_KEYCODE, XCB_INPUT_GRAB_MODE_22_ASYNC,
                                                 XCB_INPUT_GRAB_MODE_22_ASYNC, 0, &mask, kLockCombinations),
                nullptr);
            refused += reply ? reply->num_modifiers : int(std::size(kLockCombinations));
            std::free(reply);
        }
        return refused;
    }

private:
    TestDisplay display_;
};

class XInputKeyGrabTest : public ::testing::Test {
protected:
    bool Register() {
        std::optional<PrintKeyRegistration> answer;
        hotKey_.Register([this] { ++presses_; }, [&](PrintKeyRegistration a) { answer = a; });
        return answer == PrintKeyRegistration::Registered;
    }
    bool PressReachesUs() {
        const int before = presses_;
        return RunCommand("xdotool key Print") == 0 && WaitFor([&] { return presses_ > before; });
    }

    std::unique_ptr<X11Desktop> desktop_ = X11Desktop::Connect();
    IHotKey& hotKey_ = desktop_->PrintKey();
    int presses_ = 0;
};

// At login: we grab first, the desktop after us. Its grab must fail, not take the key.
TEST_F(XInputKeyGrabTest, ALaterXInput2GrabOfPrintIsRefused) {
    ASSERT_TRUE(Register());
    XInputGrabber desktop;
    EXPECT_EQ(desktop.GrabPrint(), int(std::size(kLockCombinations) * TestDisplay().PrintKeycodes().size()));
    EXPECT_TRUE(PressReachesUs());
    hotKey_.Unregister();
    EXPECT_EQ(XInputGrabber().GrabPrint(), 0) << "given back on Unregister";
}

// Started while the desktop holds Print through XInput2: our core grab is the later one.
TEST_F(XInputKeyGrabTest, AnEarlierXInput2GrabLeavesPrintToUs) {
    XInputGrabber desktop;
    ASSERT_EQ(desktop.GrabPrint(), 0);
    ASSERT_TRUE(Register());
    EXPECT_TRUE(PressReachesUs());
}

}  // namespace
