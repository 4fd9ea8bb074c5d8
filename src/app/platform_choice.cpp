/*
 * Picks the desktop backend, and the Qt platform to go with it, from environment variables.
 * ReadSessionEnvironment is the part that touches the real environment; ChoosePlatform works on
 * its result alone, so the same values give the same choice.
 */
#include "platform_choice.h"

#include <cstdlib>

namespace {

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, so an empty PICTAVAN_PLATFORM does not lead to
    // Refused.
    if (value == nullptr || value[0] == '\0') return std::nullopt;
    return std::string(value);
}

bool IsWaylandSession(const SessionEnvironment& environment) {
    return environment.waylandDisplay || environment.sessionType == "wayland";
}

// The toolkit follows the backend, unless the user picked its platform.
std::string QtPlatformFor(const SessionEnvironment& environment, const char* wanted) {
    return environment.qtPlatform ? std::string() : std::string(wanted);
}

PlatformChoice X11Choice(const SessionEnvironment& environment) {
    return {Backend::X11, QtPlatformFor(environment, "xcb"), {}};
}

PlatformChoice WaylandChoice(const SessionEnvironment& environment) {
    return {Backend::Wayland, QtPlatformFor(environment, "wayland"), {}};
}

}  // namespace

SessionEnvironment ReadSessionEnvironment() {
    // The order must follow the fields of SessionEnvironment, since the values are matched by
    // position.
    return {Variable("PICTAVAN_PLATFORM"), Variable("DISPLAY"), Variable("WAYLAND_DISPLAY"),
            Variable("XDG_SESSION_TYPE"), Variable("QT_QPA_PLATFORM")};
}

PlatformChoice ChoosePlatform(const SessionEnvironment& environment) {
    if (const auto& name = environment.pictavanPlatform) {
        // Names match exactly, so "X11" in capitals is refused.
        if (*name == "x11") return X11Choice(environment);
        if (*name == "wayland") return WaylandChoice(environment);
        if (*name == "null") return {Backend::Null, QtPlatformFor(environment, "offscreen"), {}};
        return {Backend::Refused, {},
                "PICTAVAN_PLATFORM=" + *name + ": plataforma desconhecida (use x11, wayland ou null)."};
    }
    // Asked before the Wayland test, so an x11 session stays on X11 even when WAYLAND_DISPLAY is
    // set.
    if (environment.sessionType == "x11") return X11Choice(environment);
    if (IsWaylandSession(environment)) return WaylandChoice(environment);
    return X11Choice(environment);
}
