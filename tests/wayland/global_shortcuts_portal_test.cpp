// Our calls of the GlobalShortcuts portal against a portal that answers as each desktop's
// does: Plasma 5.27 (registers at CreateSession, binds nothing), Plasma 6.7.4 and later
// (registers only what is bound), xdg-desktop-portal-gnome 48.0 (a bind it made answered
// with response 2 and the bound shortcuts), and refusals. The press comes as the portal's
// Activated signal for our session.
#include "platform/wayland/portal/global_shortcuts_portal.h"

#include "fake_shortcuts_portal.h"
#include "private_bus.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cctype>
#include <optional>

namespace {

const QString kPortalPath = kFakePortalPath;

class GlobalShortcutsCalls : public ::testing::TestWithParam<std::pair<Desktop, PrintKeyRegistration>> {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus_.Running());
        portalBus_ = bus_.Connect(QStringLiteral("shortcuts-portal"));
        portal_.emplace(GetParam().first);
        ASSERT_TRUE(portalBus_.registerVirtualObject(kPortalPath, &*portal_));
        ASSERT_TRUE(portalBus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }
    void TearDown() override {
        portalBus_.unregisterObject(kPortalPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("shortcuts-portal"));
    }

    // Registers and waits for the answer.
    std::optional<PrintKeyRegistration> Register(GlobalShortcutsPortal& key, int& presses) {
        std::optional<PrintKeyRegistration> answer;
        QEventLoop loop;
        key.Register([&presses] { ++presses; }, [&](PrintKeyRegistration a) {
            answer = a;
            loop.quit();
        });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        return answer;
    }

    PrivateBus bus_;
    QDBusConnection portalBus_{QString()};
    std::optional<FakeShortcutsPortal> portal_;
};

// Every start binds "tirar-shot" (a second Register is a new start); a registered key hears
// the press, a refused one is closed and hears nothing.
TEST_P(GlobalShortcutsCalls, BindsAtEveryStartAndTellsTheAnswerByWhatItHolds) {
    const QDBusConnection client = bus_.Connect(QStringLiteral("shortcuts-client"));
    {
        GlobalShortcutsPortal key(client, 5000);
        for (int start = 1; start <= 2; ++start) {
            int presses = 0;
            EXPECT_EQ(Register(key, presses), GetParam().second) << GetParam().first.name << ", start " << start;
            EXPECT_EQ(portal_->creates, start);
            EXPECT_EQ(portal_->binds, start);
            EXPECT_EQ(portal_->boundIds, QStringList{QStringLiteral("tirar-shot")});

            portal_->Press(portalBus_);
            QEventLoop loop;
            QTimer::singleShot(300, &loop, &QEventLoop::quit);
            loop.exec();
            EXPECT_EQ(presses, GetParam().second == PrintKeyRegistration::Registered ? 1 : 0)
                << GetParam().first.name;
        }
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("shortcuts-client"));
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, GlobalShortcutsCalls,
    ::testing::Values(
        std::pair{Desktop{"Plasma 5.27", true, false, 0, false, QStringLiteral("Print")}, PrintKeyRegistration::Registered},
        std::pair{Desktop{"Plasma 6.7.4", false, true, 0, true, QStringLiteral("Print")},
                  PrintKeyRegistration::Registered},
        std::pair{Desktop{"GNOME 48.0", false, true, 2, true, QStringLiteral("Print")}, PrintKeyRegistration::Registered},
        std::pair{Desktop{"a key held elsewhere", false, true, 0, true, QString()}, PrintKeyRegistration::NotOffered},
        std::pair{Desktop{"a refused bind", false, false, 2, false, QString()}, PrintKeyRegistration::NotOffered},
        std::pair{Desktop{"a cancelled dialog", false, false, 1, false, QString()}, PrintKeyRegistration::NotOffered}),
    [](const auto& info) {
        std::string name = info.param.first.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace
