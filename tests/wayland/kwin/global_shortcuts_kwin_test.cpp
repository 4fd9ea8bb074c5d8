// The Print key through the GlobalShortcuts portal of a real KWin session, pressed through
// KWin's fake-input protocol.
#include "kwin_rig_support.h"
#include "platform/wayland/global_shortcuts_portal.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

class GlobalShortcutsOnKWin : public testing::Test {
protected:
    // Registers and waits for the desktop's answer.
    GlobalShortcutsPortal::Answer Register() {
        answer_.reset();
        portal_.Register([this] { ++presses_; }, [this](const GlobalShortcutsPortal::Answer& a) { answer_ = a; });
        EXPECT_TRUE(QTest::qWaitFor([this] { return answer_.has_value(); }, 10000)) << "the portal answers";
        return answer_.value_or(GlobalShortcutsPortal::Answer{false, QStringLiteral("no answer")});
    }

    bool WaitForPresses(int expected) {
        return QTest::qWaitFor([&] { return presses_ >= expected; }, 5000);
    }

    GlobalShortcutsPortal portal_;
    std::optional<GlobalShortcutsPortal::Answer> answer_;
    int presses_ = 0;
};

TEST_F(GlobalShortcutsOnKWin, PrintActivatesTheShortcutAndOtherKeysDoNot) {
    const auto answer = Register();
    ASSERT_TRUE(answer.offered) << answer.detail.toStdString();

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
    ASSERT_TRUE(Register().offered);
    portal_.Unregister();
    ASSERT_TRUE(PressKeys({evdev::kPrint}));
    QTest::qWait(300);
    EXPECT_EQ(presses_, 0) << "no press after Unregister";

    const auto again = Register();
    ASSERT_TRUE(again.offered) << again.detail.toStdString();
    ASSERT_TRUE(PressKeys({evdev::kPrint}));
    EXPECT_TRUE(WaitForPresses(1));
}

// Plasma keeps the key with the shortcut's component, named after the session: the next run
// of the program (another connection to the bus) must find Print where the first one left it.
TEST_F(GlobalShortcutsOnKWin, TheNextRunOfTheProgramGetsPrintAgain) {
    ASSERT_TRUE(Register().offered);
    portal_.Unregister();

    QDBusConnection nextRun = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("next-run"));
    ASSERT_TRUE(nextRun.isConnected());
    {
        GlobalShortcutsPortal portal(nextRun);
        std::optional<GlobalShortcutsPortal::Answer> answer;
        int presses = 0;
        portal.Register([&] { ++presses; }, [&](const GlobalShortcutsPortal::Answer& a) { answer = a; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
        ASSERT_TRUE(answer->offered) << answer->detail.toStdString();
        ASSERT_TRUE(PressKeys({evdev::kPrint}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return presses == 1; }, 5000));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("next-run"));
}

TEST_F(GlobalShortcutsOnKWin, AnswersOfAnUnregisteredAttemptAreDropped) {
    std::optional<GlobalShortcutsPortal::Answer> stale;
    portal_.Register([] {}, [&](const GlobalShortcutsPortal::Answer& a) { stale = a; });
    portal_.Unregister();
    QTest::qWait(1000);
    EXPECT_FALSE(stale.has_value());
}

// On the rig without xdg-desktop-portal.
TEST(NoPortal, TheKeyIsNotOffered) {
    GlobalShortcutsPortal portal;
    std::optional<GlobalShortcutsPortal::Answer> answer;
    int presses = 0;
    portal.Register([&] { ++presses; }, [&](const GlobalShortcutsPortal::Answer& a) { answer = a; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    EXPECT_FALSE(answer->offered);
    EXPECT_FALSE(answer->detail.isEmpty());
    ASSERT_TRUE(PressKeys({evdev::kPrint}));
    QTest::qWait(300);
    EXPECT_EQ(presses, 0);
}

}  // namespace
