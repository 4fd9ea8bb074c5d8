// GLib before Qt: GLib names a struct member `signals`, a word Qt defines as a macro.
#include <gio/gio.h>

#include "gnome_hide_animation.h"
#include "gnome_settings.h"

namespace {

constexpr const char* kSchema = "org.gnome.desktop.interface";
constexpr const char* kKey = "enable-animations";
// The shell's destroy animation, and two frames at 60 Hz for the screen drawn after it.
constexpr std::chrono::milliseconds kAnimation{150};
constexpr std::chrono::milliseconds kFramesAfter{34};

// Opened once: a kept GSettings reads the current value from memory that dconf keeps up to
// date, where opening them at each shot would look the schema up anew.
GSettings* InterfaceSettings() {
    static GSettings* const settings = OpenInstalledSettings(kSchema, kKey);
    return settings;
}

bool AnimationsOn() {
    GSettings* settings = InterfaceSettings();
    return settings ? g_settings_get_boolean(settings, kKey) : true;  // else the shell's own default
}

}  // namespace

std::chrono::milliseconds GnomeHideAnimationTime() {
    return AnimationsOn() ? kAnimation + kFramesAfter : std::chrono::milliseconds{0};
}
