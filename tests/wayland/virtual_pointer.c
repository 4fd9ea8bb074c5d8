// Moves the compositor's pointer and clicks at exact coordinates through the wlroots
// virtual-pointer protocol: the tests' stand-in for a mouse on a headless compositor.
//
//   virtual_pointer [--extent WIDTHxHEIGHT] ACTION...
//     move X Y        the pointer to (X, Y) of the output layout (its size is the extent,
//                     1920x1080 unless told)
//     press BUTTON    BUTTON held down: left, right or middle
//     release BUTTON  and let go
//     click BUTTON    press and release
//     wait MS         a pause, for a program that reacts to one event before the next
//
// Each action is sent as its own pointer frame and flushed with a round trip, so the
// focused program sees them one by one. Exits 0 when all were sent. The pointer device
// exists while this runs: a seat with no other pointer loses its pointer when it ends (the
// cursor stays where it was).
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

enum { kSettleMs = 300 };

struct globals {
    struct wl_seat* seat;
    struct zwlr_virtual_pointer_manager_v1* manager;
};

static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                      uint32_t version) {
    struct globals* found = data;
    (void)version;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !found->seat) {
        found->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    } else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        found->manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    }
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static uint32_t now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

static void sleep_ms(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&t, NULL);
}

static int button_code(const char* name, uint32_t* code) {
    if (strcmp(name, "left") == 0) *code = BTN_LEFT;
    else if (strcmp(name, "right") == 0) *code = BTN_RIGHT;
    else if (strcmp(name, "middle") == 0) *code = BTN_MIDDLE;
    else return 0;
    return 1;
}

static int parse_number(const char* text, long* value) {
    char* end;
    *value = strtol(text, &end, 10);
    return *text && !*end;
}

static int usage(void) {
    fprintf(stderr, "usage: virtual_pointer [--extent WxH] {move X Y | press B | release B | click B | wait MS}...\n");
    return 2;
}

int main(int argc, char** argv) {
    unsigned extent_w = 1920, extent_h = 1080;
    int i = 1;
    if (i + 1 < argc && strcmp(argv[i], "--extent") == 0) {
        if (sscanf(argv[i + 1], "%ux%u", &extent_w, &extent_h) != 2 || !extent_w || !extent_h) return usage();
        i += 2;
    }
    if (i >= argc) return usage();

    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "virtual_pointer: no Wayland display\n");
        return 1;
    }
    struct globals found = {0};
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &found);
    wl_display_roundtrip(display);
    if (!found.manager) {
        fprintf(stderr, "virtual_pointer: the compositor offers no zwlr_virtual_pointer_manager_v1\n");
        return 1;
    }
    struct zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(found.manager, found.seat);
    // On a seat without other pointers the new device gives the seat its pointer capability:
    // programs bind their wl_pointer only then, and would miss events sent at once.
    wl_display_roundtrip(display);
    sleep_ms(kSettleMs);

    for (; i < argc; ++i) {
        const char* action = argv[i];
        long x, y, ms;
        uint32_t button;
        if (strcmp(action, "move") == 0 && i + 2 < argc && parse_number(argv[i + 1], &x) &&
            parse_number(argv[i + 2], &y) && x >= 0 && y >= 0 && x <= (long)extent_w && y <= (long)extent_h) {
            zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), (uint32_t)x, (uint32_t)y, extent_w, extent_h);
            i += 2;
        } else if ((strcmp(action, "press") == 0 || strcmp(action, "release") == 0 || strcmp(action, "click") == 0) &&
                   i + 1 < argc && button_code(argv[i + 1], &button)) {
            if (strcmp(action, "release") != 0) {
                zwlr_virtual_pointer_v1_button(pointer, now_ms(), button, WL_POINTER_BUTTON_STATE_PRESSED);
            }
            if (strcmp(action, "click") == 0) {
                zwlr_virtual_pointer_v1_frame(pointer);
                wl_display_roundtrip(display);
            }
            if (strcmp(action, "press") != 0) {
                zwlr_virtual_pointer_v1_button(pointer, now_ms(), button, WL_POINTER_BUTTON_STATE_RELEASED);
            }
            i += 1;
        } else if (strcmp(action, "wait") == 0 && i + 1 < argc && parse_number(argv[i + 1], &ms) && ms >= 0) {
            sleep_ms(ms);
            i += 1;
            continue;
        } else {
            return usage();
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "virtual_pointer: the compositor closed the connection\n");
            return 1;
        }
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
