// Print Screen pressed for real (XTest, through xdotool) on the rig's X server.
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_hot_key.h"
#include "x11_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// NumLock is Mod2 in Xvfb's keymap.
constexpr std::uint16_t kNumLockMask = XCB_MOD_MASK_2;
constexpr std::uint16_t kLockCombinations[] = {0, XCB_MOD_MASK_LOCK, kNumLockMask, XCB_MOD_MASK_LOCK | kNumLockMask};

class HotKey : public ::testing::Test {
protected:
    // Presses (xdotool key names) and waits until `expected` presses reached the callback.
    // Keys that must not count go first: X delivers in order, so once the last plain Print
    // has arrived, any earlier one that counted wrongly has arrived too.
    ::testing::AssertionResult PressAndCount(const std::string& keys, int expected) {
        if (RunCommand("xdotool key " + keys) != 0) return ::testing::AssertionFailure() << "xdotool failed";
        if (!WaitFor([&] { return presses_ >= expected; }))
            return ::testing::AssertionFailure() << "only " << presses_ << " of " << expected << " presses arrived";
        WaitFor([] { return false; }, 50);  // a stray extra press would show up now
        if (presses_ != expected) return ::testing::AssertionFailure() << presses_ << " presses, want " << expected;
        return ::testing::AssertionSuccess();
    }

    // Can a client other than us grab every Print combination? Then we hold none.
    bool AnotherClientCanGrabPrint() {
        TestDisplay other;
        bool all = true;
        for (xcb_keycode_t k : other.PrintKeycodes())
            for (std::uint16_t m : kLockCombinations) all = other.GrabKey(k, m) && all;
        return all;
    }

    // Registers `onPress`; true when X answered Registered, which it does inside the call.
    bool Register(std::function<void()> onPress) {
        std::optional<PrintKeyRegistration> answer;
        hotKey_.Register(std::move(onPress), [&](PrintKeyRegistration a) { answer = a; });
        EXPECT_TRUE(answer) << "X answers at once";
        return answer == PrintKeyRegistration::Registered;
    }

    std::unique_ptr<X11Desktop> desktop_ = X11Desktop::Connect();
    IHotKey& hotKey_ = desktop_->PrintKey();
    int presses_ = 0;
    std::function<void()> count_ = [this] { ++presses_; };
};

TEST_F(HotKey, PrintAloneReachesTheCallbackButNotWithModifiers) {
    ASSERT_TRUE(Register(count_));
    EXPECT_TRUE(PressAndCount("ctrl+Print alt+Print shift+Print super+Print Print", 1));
    EXPECT_TRUE(PressAndCount("Print Print", 3));
}

TEST_F(HotKey, LitLockKeysDoNotMatter) {
    TestDisplay display;
    ASSERT_EQ(display.ModifierState() & (kNumLockMask | XCB_MOD_MASK_LOCK), 0) << "locks are off at the start";
    ASSERT_TRUE(Register(count_));
    int expected = 0;
    for (const char* locks : {"Num_Lock", "Caps_Lock", "Num_Lock Caps_Lock"}) {
        SCOPED_TRACE(locks);
        ASSERT_EQ(RunCommand(std::string("xdotool key ") + locks), 0);
        EXPECT_NE(display.ModifierState() & (kNumLockMask | XCB_MOD_MASK_LOCK), 0) << "a lock is lit";
        EXPECT_TRUE(PressAndCount("ctrl+Print Print", ++expected));
        ASSERT_EQ(RunCommand(std::string("xdotool key ") + locks), 0);  // off again
    }
    EXPECT_EQ(display.ModifierState() & (kNumLockMask | XCB_MOD_MASK_LOCK), 0);
}

// Held by another client, the key is ours once that client lets it go, with no second
// registration; until then we hold no combination of it.
TEST_F(HotKey, KeyHeldByAnotherClientIsTakenOnceFree) {
    auto holder = std::make_unique<TestDisplay>();
    const std::vector<xcb_keycode_t> keycodes = holder->PrintKeycodes();
    ASSERT_FALSE(keycodes.empty());
    // Only the last combination is taken: every grab before it succeeds and must be undone.
    ASSERT_TRUE(holder->GrabKey(keycodes.back(), kLockCombinations[3]));
    std::optional<PrintKeyRegistration> answer;
    hotKey_.Register(count_, [&](PrintKeyRegistration a) { answer = a; });
    EXPECT_EQ(answer, PrintKeyRegistration::HeldElsewhere);
    holder->UngrabKey(keycodes.back(), kLockCombinations[3]);
    EXPECT_TRUE(AnotherClientCanGrabPrint()) << "a key held elsewhere leaves us holding nothing";

    holder.reset();
    EXPECT_TRUE(WaitFor([&] { return !AnotherClientCanGrabPrint(); }, 10000)) << "the freed key was not taken";
    EXPECT_TRUE(PressAndCount("Print", 1));
}

// Given back while still waiting for the key, nothing is taken when it comes free.
TEST_F(HotKey, UnregisterStopsWaitingForAKeyHeldElsewhere) {
    auto holder = std::make_unique<TestDisplay>();
    for (xcb_keycode_t k : holder->PrintKeycodes()) ASSERT_TRUE(holder->GrabKey(k, 0));
    EXPECT_FALSE(Register(count_));
    hotKey_.Unregister();
    holder.reset();
    EXPECT_FALSE(WaitFor([&] { return !AnotherClientCanGrabPrint(); }, 3000)) << "taken after Unregister";
}

TEST_F(HotKey, UnregisterGivesTheKeyBack) {
    ASSERT_TRUE(Register(count_));
    EXPECT_FALSE(AnotherClientCanGrabPrint());
    hotKey_.Unregister();
    EXPECT_TRUE(AnotherClientCanGrabPrint());
    hotKey_.Unregister();  // twice is harmless
}

}  // namespace

// Presses made while the program was busy (no events handled) are dropped on request, and
// later presses count again.
TEST_F(HotKey, PressesMadeWhileBusyCanBeDiscarded) {
    ASSERT_TRUE(Register(count_));
    ASSERT_EQ(RunCommand("xdotool key Print Print"), 0);  // xdotool has returned: the server has them
    hotKey_.DiscardPendingPresses();
    EXPECT_TRUE(PressAndCount("Print", 1));
}
