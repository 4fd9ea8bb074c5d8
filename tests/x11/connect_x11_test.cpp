// Without an X server the desktop cannot be had: Connect says so instead of crashing.
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string ConnectError(const char* displayName) {
    try {
        X11Desktop::Connect(displayName);
    } catch (const X11Error& e) {
        return e.what();
    }
    return "connected";
}

TEST(X11Connect, FailsWithAClearMessageWithoutAServer) {
    EXPECT_NE(ConnectError(":4093").find(":4093"), std::string::npos) << ConnectError(":4093");

    const std::string display = std::getenv("DISPLAY");
    ::unsetenv("DISPLAY");
    const std::string unset = ConnectError(nullptr);
    ::setenv("DISPLAY", display.c_str(), 1);
    EXPECT_NE(unset.find("DISPLAY is not set"), std::string::npos) << unset;

    EXPECT_EQ(ConnectError(nullptr), "connected") << "and the rig's display works";
}

}  // namespace
