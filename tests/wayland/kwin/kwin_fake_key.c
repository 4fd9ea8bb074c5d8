// Presses and releases keys in a KWin session through KWin's fake-input protocol, as a
// keyboard would, one key after the other:
//
//   kwin_fake_key CODE...     (Linux evdev key codes: 99 is Print)
//
// KWin accepts the protocol only from a trusted client, or from anyone when it runs with
// KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 as on the test rig. Exits 0 once KWin has received
// every press and release.
#include "fake-input-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

enum { kKeyReleased = 0, kKeyPressed = 1, kNeededVersion = 4 };

static struct org_kde_kwin_fake_input* fake_input;

static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                      uint32_t version) {
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= kNeededVersion)
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, kNeededVersion);
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static int parse_key_code(const char* text, uint32_t* code) {
    char* end;
    long value = strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value <= 0 || value > 0x2ff) return 0;
    *code = (uint32_t)value;
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s CODE...\n", argv[0]);
        return 2;
    }
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "kwin_fake_key: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!fake_input) {
        fprintf(stderr, "kwin_fake_key: the compositor offers no org_kde_kwin_fake_input version %d\n",
                kNeededVersion);
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "pictavan tests", "press keys for a test");
    for (int i = 1; i < argc; ++i) {
        uint32_t code;
        if (!parse_key_code(argv[i], &code)) {
            fprintf(stderr, "kwin_fake_key: not a key code: %s\n", argv[i]);
            return 2;
        }
        org_kde_kwin_fake_input_keyboard_key(fake_input, code, kKeyPressed);
        org_kde_kwin_fake_input_keyboard_key(fake_input, code, kKeyReleased);
    }
    // A round trip returns once KWin has handled every request sent before it.
    int failed = wl_display_roundtrip(display) < 0;
    if (failed) fprintf(stderr, "kwin_fake_key: the connection to the compositor failed\n");
    org_kde_kwin_fake_input_destroy(fake_input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return failed;
}
