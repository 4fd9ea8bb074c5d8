#include "desktop_environment.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace {

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lowered;
}

// One name of a desktop, as the sessions spell it (case aside).
DesktopEnvironment NamedDesktop(const std::string& name) {
    struct Name {
        const char* text;
        DesktopEnvironment desktop;
    };
    static constexpr Name kNames[] = {
        {"xfce", DesktopEnvironment::Xfce},       {"kde", DesktopEnvironment::KdePlasma},
        {"plasma", DesktopEnvironment::KdePlasma}, {"mate", DesktopEnvironment::Mate},
        {"x-cinnamon", DesktopEnvironment::Cinnamon}, {"cinnamon", DesktopEnvironment::Cinnamon},
        {"gnome", DesktopEnvironment::Gnome},     {"gnome-classic", DesktopEnvironment::Gnome},
        {"gnome-flashback", DesktopEnvironment::Gnome}, {"ubuntu", DesktopEnvironment::Gnome},
        {"lxqt", DesktopEnvironment::Lxqt},
    };
    for (const Name& known : kNames)
        if (name == known.text) return known.desktop;
    return DesktopEnvironment::Other;
}

// The first entry of a colon-separated list that names a known desktop.
DesktopEnvironment FirstKnown(std::string_view list) {
    const std::string lowered = Lowered(list);
    std::size_t start = 0;
    while (start <= lowered.size()) {
        const std::size_t end = std::min(lowered.find(':', start), lowered.size());
        const DesktopEnvironment desktop = NamedDesktop(lowered.substr(start, end - start));
        if (desktop != DesktopEnvironment::Other) return desktop;
        start = end + 1;
    }
    return DesktopEnvironment::Other;
}

std::string_view Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

DesktopEnvironment DesktopEnvironmentOf(std::string_view currentDesktop, std::string_view desktopSession) {
    const DesktopEnvironment named = FirstKnown(currentDesktop);
    return named != DesktopEnvironment::Other ? named : FirstKnown(desktopSession);
}

DesktopEnvironment CurrentDesktopEnvironment() {
    return DesktopEnvironmentOf(Variable("XDG_CURRENT_DESKTOP"), Variable("DESKTOP_SESSION"));
}
