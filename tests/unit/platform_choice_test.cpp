// The backend the program starts on, for each kind of session.
#include "app/platform_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Env = SessionEnvironment;

// Puts the session's variables back as they were when the test ends.
class SavedSessionVariables {
public:
    SavedSessionVariables() {
        for (const char* name : kNames)
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
    }
    ~SavedSessionVariables() {
        for (const char* name : kNames) unsetenv(name);
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    }

private:
    static constexpr const char* kNames[] = {"PICTAVAN_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE",
                                             "QT_QPA_PLATFORM"};
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST(PlatformChoice, EachKindOfSessionGetsItsBackend) {
    struct Case {
        const char* session;
        Env environment;
        Backend backend;
        const char* qtPlatform;
    };
    const Case cases[] = {
        {"X11 session", {.display = ":0", .sessionType = "x11"}, Backend::X11, "xcb"},
        {"X11 without a session type", {.display = ":1"}, Backend::X11, "xcb"},
        {"X11 session with a stray WAYLAND_DISPLAY", {.display = ":0", .waylandDisplay = "wayland-0", .sessionType = "x11"},
         Backend::X11, "xcb"},
        {"no display at all (connecting fails and says so)", {}, Backend::X11, "xcb"},
        {"Wayland with XWayland", {.display = ":0", .waylandDisplay = "wayland-0", .sessionType = "wayland"},
         Backend::Wayland, "wayland"},
        {"Wayland display alone", {.waylandDisplay = "wayland-1"}, Backend::Wayland, "wayland"},
        {"Wayland session type alone", {.display = ":0", .sessionType = "wayland"}, Backend::Wayland, "wayland"},
        {"tests ask for wayland", {.pictavanPlatform = "wayland", .display = ":0"}, Backend::Wayland, "wayland"},
        {"tests ask for null", {.pictavanPlatform = "null", .display = ":0"}, Backend::Null, "offscreen"},
        {"tests ask for x11 on Wayland", {.pictavanPlatform = "x11", .waylandDisplay = "wayland-0"}, Backend::X11, "xcb"},
        {"an unknown name", {.pictavanPlatform = "mir", .display = ":0"}, Backend::Refused, ""},
        {"the user's toolkit platform is kept", {.display = ":0", .qtPlatform = "offscreen"}, Backend::X11, ""},
        {"also for null", {.pictavanPlatform = "null", .qtPlatform = "minimal"}, Backend::Null, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session);
        const PlatformChoice choice = ChoosePlatform(c.environment);
        EXPECT_EQ(choice.backend, c.backend);
        EXPECT_EQ(choice.qtPlatform, c.qtPlatform);
        EXPECT_EQ(choice.message.empty(), c.backend != Backend::Refused) << "a refusal says why, nothing else does";
    }
}

TEST(PlatformChoice, RefusalsSayWhyInPortuguese) {
    EXPECT_EQ(ChoosePlatform({.pictavanPlatform = "mir"}).message,
              "PICTAVAN_PLATFORM=mir: plataforma desconhecida (use x11, wayland ou null).");
}

TEST(PlatformChoice, EmptyVariablesCountAsUnset) {
    const SavedSessionVariables saved;
    unsetenv("PICTAVAN_PLATFORM");
    unsetenv("QT_QPA_PLATFORM");
    setenv("WAYLAND_DISPLAY", "", 1);
    setenv("XDG_SESSION_TYPE", "", 1);
    setenv("DISPLAY", ":5", 1);
    const SessionEnvironment read = ReadSessionEnvironment();
    EXPECT_EQ(read.waylandDisplay, std::nullopt);
    EXPECT_EQ(read.sessionType, std::nullopt);
    EXPECT_EQ(read.display, ":5");
    EXPECT_EQ(ChoosePlatform(read).backend, Backend::X11);
}

}  // namespace
