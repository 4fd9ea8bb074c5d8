// GLib before Qt: GLib names a struct member `signals`, a word Qt defines as a macro.
#include <gio/gio.h>

#include "gnome_settings.h"

GSettings* OpenInstalledSettings(const char* schema, const char* key) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* found = source ? g_settings_schema_source_lookup(source, schema, TRUE) : nullptr;
    if (!found) return nullptr;
    const bool known = !key || g_settings_schema_has_key(found, key);
    g_settings_schema_unref(found);
    return known ? g_settings_new(schema) : nullptr;
}
