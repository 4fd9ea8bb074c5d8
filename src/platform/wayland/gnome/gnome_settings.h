// GNOME's settings, opened only where their schema is installed: GSettings ends the program
// when asked for a schema or key it does not know.
#pragma once

typedef struct _GSettings GSettings;

// The settings of `schema`, or null where the schema, or its `key` when one is named, is not
// installed. The caller owns them (g_object_unref).
GSettings* OpenInstalledSettings(const char* schema, const char* key = nullptr);
