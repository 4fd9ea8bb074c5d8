// Which sessions count as GNOME, and so as a compositor that marks every frame of a screen cast
// as shared: the desktop list of every GNOME flavour, and the rigs' switch elsewhere.
#include "platform/wayland/gnome/gnome_session.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// Holds both variables at a case's values for one scope and puts the earlier ones back at its end,
// so that no case reaches the next one or another test. A null pointer means unset, which differs
// from an empty value.
class Environment {
public:
    Environment(const char* desktops, const char* castSwitch) {
        Set("XDG_CURRENT_DESKTOP", desktops);
        Set("PICTAVAN_CAST_INDICATOR_TEST", castSwitch);
    }
    ~Environment() {
        Restore("XDG_CURRENT_DESKTOP", desktops_);
        Restore("PICTAVAN_CAST_INDICATOR_TEST", castSwitch_);
    }

private:
    static void Set(const char* name, const char* value) {
        if (value) qputenv(name, value);
        else qunsetenv(name);
    }
    // A null QByteArray stands for a variable that was not set; one set to an empty text is empty
    // but not null, and is set again as such.
    static void Restore(const char* name, const QByteArray& value) {
        if (value.isNull()) qunsetenv(name);
        else qputenv(name, value);
    }
    // These initialisers run before the constructor's body, so they read the environment while it
    // is still untouched.
    QByteArray desktops_ = qgetenv("XDG_CURRENT_DESKTOP");
    QByteArray castSwitch_ = qgetenv("PICTAVAN_CAST_INDICATOR_TEST");
};

// The entries of the list count whole and in either case: "GNOME-Classic:GNOME" matches by its
// second entry, "GNOME-Flashback" alone does not. The switch "1" marks the cast without making the
// session GNOME.
TEST(GnomeSession, TheCastIsTakenForMarkedOnGnomeAndWhereTheSwitchSaysSo) {
    const struct {
        const char* desktops;
        const char* castSwitch;
        bool gnome, marked;
    } cases[] = {
        {"GNOME", nullptr, true, true},
        {"ubuntu:GNOME", nullptr, true, true},
        {"GNOME-Classic:GNOME", nullptr, true, true},
        {"gnome", nullptr, true, true},
        {"sway", nullptr, false, false},
        {"KDE", "0", false, false},
        {"GNOME-Flashback", nullptr, false, false},
        {nullptr, nullptr, false, false},
        {"sway", "1", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.desktops ? c.desktops : "(unset)") << ", switch "
                                        << (c.castSwitch ? c.castSwitch : "(unset)"));
        const Environment environment(c.desktops, c.castSwitch);
        EXPECT_EQ(OnGnome(), c.gnome);
        EXPECT_EQ(CastIndicatorInFrames(), c.marked);
    }
}

}  // namespace
