// GLib before Qt: GLib names a struct member `signals`, a word Qt defines as a macro.
#include <gio/gio.h>

#include "gnome_hide_animation.h"

namespace {

constexpr const char* kSchema = "org.gnome.desktop.interface";
constexpr const char* kKey = "enable-animations";
// The shell's destroy animation, and two frames at 60 Hz for the screen drawn after it.
constexpr std::chrono::milliseconds kAnimation{150};
constexpr std::chrono::milliseconds kFramesAfter{34};

bool AnimationsOn() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kSchema, TRUE) : nullptr;
    if (!schema) return true;  // the shell's own default
    const bool known = g_settings_schema_has_key(schema, kKey);
    g_settings_schema_unref(schema);
    if (!known) return true;
    GSettings* settings = g_settings_new(kSchema);
    const bool on = g_settings_get_boolean(settings, kKey);
    g_object_unref(settings);
    return on;
}

}  // namespace

std::chrono::milliseconds GnomeHideAnimationTime() {
    return AnimationsOn() ? kAnimation + kFramesAfter : std::chrono::milliseconds{0};
}
