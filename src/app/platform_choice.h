// Which desktop backend the program runs on, decided from the environment alone.
#pragma once

#include <optional>
#include <string>

// The variables that decide it; an unset variable is nothing.
struct SessionEnvironment {
    std::optional<std::string> pictavanPlatform = std::nullopt;  // PICTAVAN_PLATFORM: a backend's name, for tests
    std::optional<std::string> display = std::nullopt;           // DISPLAY
    std::optional<std::string> waylandDisplay = std::nullopt;    // WAYLAND_DISPLAY
    std::optional<std::string> sessionType = std::nullopt;       // XDG_SESSION_TYPE
    std::optional<std::string> qtPlatform = std::nullopt;        // QT_QPA_PLATFORM
};

SessionEnvironment ReadSessionEnvironment();

enum class Backend {
    X11,      // the X server named by DISPLAY (without one, connecting fails and says so)
    Wayland,  // the Wayland session, through the desktop portals
    Null,     // no screen: pictures fail clearly, no Print key
    Refused,  // the program cannot run here: `message` says why
};

struct PlatformChoice {
    Backend backend = Backend::Refused;
    // The toolkit platform to use, when the user has not chosen one; empty to leave it.
    std::string qtPlatform;
    // Why the program does not run (Refused), in Portuguese.
    std::string message;
    bool operator==(const PlatformChoice&) const = default;
};

// PICTAVAN_PLATFORM when set; else X11 on an X11 session; else Wayland on a Wayland session
// (never X11 through XWayland, where the program would see native windows black and hear
// Print only over its own windows); else X11.
PlatformChoice ChoosePlatform(const SessionEnvironment& environment);
