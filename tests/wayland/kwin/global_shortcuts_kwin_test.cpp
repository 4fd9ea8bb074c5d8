// The Print key through the GlobalShortcuts portal of a real KWin session, pressed through
// KWin's fake-input protocol.
#include "kwin_rig_support.h"
#include "platform/wayland/portal/global_shortcuts_portal.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

class GlobalShortcutsOnKWin : public testing::Test {
protected:
    // Registers and waits for the desktop's answer; true when the key is ours.
    bool Register() {
        answer_.reset();
        portal_.Register([this] { ++presses_; }, [this](PrintKeyRegistration a) { answer_ = a; });
        EXPECT_TRUE(QTest::qWaitFor([this] { return answer_.has_value(); }, 10000)) << "the portal answers";
        EXPECT_EQ(answer_, PrintKeyRegistration::Registered) << portal_.Detail().toStdString();
        return answer_ == PrintKeyRegistration::Registered;
    }

    bool WaitForPresses(int expected) {
        return QTest::qWaitFor([&] { return presses_ >= expected; }, 5000);
    }

    GlobalShortcutsPortal portal_;
    std::optional<PrintKeyRegistration> answer_;
    int presses_ = 0;
};

TEST_F(GlobalShortcutsOnKWin, PrintActivatesTheShortcutAndOtherKeysDoNot) {
    ASSERT_TRUE(Register());

    QElapsedTimer sincePress;
    sincePress.start();
    ASSERT_TRUE(PressKeys({evdev::kA, evdev::kPrint}));
    ASSERT_TRUE(WaitForPresses(1)) << "Print was pressed";
    std::printf("[ figure ] fake-input Print to Activated: %lld ms\n", static_cast<long long>(sincePress.elapsed()));

    ASSERT_TRUE(PressKeys({evdev::kPrint}));
    ASSERT_TRUE(WaitForPresses(2));
    QTest::qWait(300);  // a stray press (from A, or a second one per key) would show up now
    EXPECT_EQ(presses_, 2);
}

TEST_F(GlobalShortcutsOnKWin, UnregisterStopsThePressesAndRegisterAgainBringsThemBack) {
    ASSERT_TRUE(Register());
    portal_.Unregister();
    ASSERT_TRUE(PressKeys({evdev::kPrint}));
    QTest::qWait(300);
    EXPECT_EQ(presses_, 0) << "no press after Unregister";

    ASSERT_TRUE(Register());
    ASSERT_TRUE(PressKeys({evdev::kPrint}));
    EXPECT_TRUE(WaitForPresses(1));
}

// A press made while the GUI thread was busy with a shot waits in the bus connection; the
// discard drops it, and the presses after it come through.
TEST_F(GlobalShortcutsOnKWin, DiscardDropsThePressesMadeWhileBusy) {
    ASSERT_TRUE(Register());
    ASSERT_TRUE(PressKeys({evdev::kPrint}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // busy: no events handled
    portal_.DiscardPendingPresses();
    QTest::qWait(300);
    EXPECT_EQ(presses_, 0);

    ASSERT_TRUE(PressKeys({evdev::kPrint}));
    EXPECT_TRUE(WaitForPresses(1));
}

// Plasma keeps the key with the shortcut's component, named after the session: the next run
// of the program (another connection to the bus) must find Print where the first one left it.
TEST_F(GlobalShortcutsOnKWin, TheNextRunOfTheProgramGetsPrintAgain) {
    ASSERT_TRUE(Register());
    portal_.Unregister();

    QDBusConnection nextRun = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("next-run"));
    ASSERT_TRUE(nextRun.isConnected());
    {
        GlobalShortcutsPortal portal(nextRun);
        std::optional<PrintKeyRegistration> answer;
        int presses = 0;
        portal.Register([&] { ++presses; }, [&](PrintKeyRegistration a) { answer = a; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
        ASSERT_EQ(answer, PrintKeyRegistration::Registered) << portal.Detail().toStdString();
        ASSERT_TRUE(PressKeys({evdev::kPrint}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return presses == 1; }, 5000));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("next-run"));
}

TEST_F(GlobalShortcutsOnKWin, AnswersOfAnUnregisteredAttemptAreDropped) {
    std::optional<PrintKeyRegistration> stale;
    portal_.Register([] {}, [&](PrintKeyRegistration a) { stale = a; });
    portal_.Unregister();
    QTest::qWait(1000);
    EXPECT_FALSE(stale.has_value());
}

// On the rig without xdg-desktop-portal.
TEST(NoPortal, TheKeyIsNotOffered) {
    GlobalShortcutsPortal portal;
    std::optional<PrintKeyRegistration> answer;
    int presses = 0;
    portal.Register([&] { ++presses; }, [&](PrintKeyRegistration a) { answer = a; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    EXPECT_EQ(answer, PrintKeyRegistration::NotOffered) << "never Refused: no error exit on Wayland";
    EXPECT_FALSE(portal.Detail().isEmpty());
    ASSERT_TRUE(PressKeys({evdev::kPrint}));
    QTest::qWait(300);
    EXPECT_EQ(presses, 0);
}

}  // namespace
