// The ScreenCast portal session where it cannot be had. (A session through KDE's backend
// needs its screen chooser, a Plasma QML dialog that the rig does not install.)
#include "platform/wayland/portal/screencast_portal.h"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// On the rig without xdg-desktop-portal.
TEST(NoPortal, ScreenCastGivesAFailureAndNoStream) {
    ScreenCastPortal portal;
    std::optional<ScreenCastPortal::Stream> stream;
    portal.Open({.restoreToken = QStringLiteral("stale"), .includePointer = true},
                [&](ScreenCastPortal::Stream s) { stream = std::move(s); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream.has_value(); }, 5000));
    EXPECT_FALSE(stream->failure.isEmpty());
    EXPECT_FALSE(stream->refused) << "a missing portal is no refusal by the user";
    EXPECT_EQ(stream->pipeWireFd, -1);
}

}  // namespace
