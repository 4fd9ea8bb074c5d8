// Waits until an X selection has an owner: how the test rig knows that the window manager
// (WM_S0) or the tray host (_NET_SYSTEM_TRAY_S0) is up, without a fixed sleep.
//
//   selection_owner SELECTION [TIMEOUT_MS]   exit 0 once owned, 1 on time-out, 2 on error
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

xcb_atom_t AtomOf(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

bool HasOwner(xcb_connection_t* c, xcb_atom_t selection) {
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s SELECTION [TIMEOUT_MS]\n", argv[0]);
        return 2;
    }
    const auto timeout = std::chrono::milliseconds(argc == 3 ? std::atoi(argv[2]) : 10000);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "%s: cannot open the X display\n", argv[0]);
        xcb_disconnect(c);
        return 2;
    }
    const xcb_atom_t selection = AtomOf(c, argv[1]);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int result = 1;
    while (true) {
        if (HasOwner(c, selection)) {
            result = 0;
            break;
        }
        if (xcb_connection_has_error(c)) {
            result = 2;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    xcb_disconnect(c);
    return result;
}
