// The notice of a Print key held by another program: the session's desktop as its
// environment names it, and a way out that belongs to that desktop.
#include "forms/print_key_notice.h"
#include "platform/desktop_environment.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(DesktopEnvironment, NamedByTheSessionsOwnVariables) {
    struct Case {
        const char* currentDesktop;
        const char* desktopSession;
        DesktopEnvironment expected;
    };
    const Case cases[] = {
        {"XFCE", "", DesktopEnvironment::Xfce},
        {"KDE", "plasma", DesktopEnvironment::KdePlasma},
        {"MATE", "", DesktopEnvironment::Mate},
        {"X-Cinnamon", "cinnamon", DesktopEnvironment::Cinnamon},
        {"ubuntu:GNOME", "ubuntu", DesktopEnvironment::Gnome},
        {"GNOME-Classic:GNOME", "", DesktopEnvironment::Gnome},
        {"LXQt", "", DesktopEnvironment::Lxqt},
        {"Unity7:XFCE", "", DesktopEnvironment::Xfce},  // an unknown first name: the next one counts
        {"", "xfce", DesktopEnvironment::Xfce},          // older sessions set only DESKTOP_SESSION
        {"", "plasma", DesktopEnvironment::KdePlasma},
        {"sway", "", DesktopEnvironment::Other},
        {"", "", DesktopEnvironment::Other},
        {"XFCEX", "", DesktopEnvironment::Other},  // whole names only
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopEnvironmentOf(c.currentDesktop, c.desktopSession), c.expected)
            << c.currentDesktop << " / " << c.desktopSession;
}

// Each desktop gets its own way out, naming the desktop; every notice offers the shot command.
TEST(PrintKeyHeldNotice, TellsEachDesktopItsOwnWayOut) {
    struct Case {
        DesktopEnvironment desktop;
        const char* names;
    };
    const Case cases[] = {
        {DesktopEnvironment::Xfce, "xfsettingsd --replace"},
        {DesktopEnvironment::KdePlasma, "Spectacle"},
        {DesktopEnvironment::Mate, "org.mate.Marco.global-keybindings run-command-screenshot disabled"},
        {DesktopEnvironment::Cinnamon, "org.cinnamon.desktop.keybindings.media-keys screenshot \"[]\""},
        {DesktopEnvironment::Gnome, "org.gnome.shell.keybindings show-screenshot-ui \"[]\""},
        {DesktopEnvironment::Lxqt, "LXQt"},
        {DesktopEnvironment::Other, "gerenciador de janelas"},
    };
    std::set<std::string> notices;
    for (const Case& c : cases) {
        const std::string notice = PrintKeyHeldNotice(c.desktop);
        EXPECT_NE(notice.find(c.names), std::string::npos) << notice;
        EXPECT_NE(notice.find("\"pictavan --shot\""), std::string::npos) << notice;
        notices.insert(notice);
    }
    EXPECT_EQ(notices.size(), std::size(cases));
}

}  // namespace
