#include "x11_tray_manager.h"

#include "xcb_connection.h"

#include <QGuiApplication>

#include <cstdlib>
#include <string>

bool XEmbedTrayManagerPresent() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    // The toolkit's screen is the display's default one: its number is in $DISPLAY.
    static const xcb_atom_t selection = [connection] {
        char* host = nullptr;
        int display = 0, screen = 0;
        if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) screen = 0;
        std::free(host);
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
        const auto atom = TakeReply<xcb_intern_atom_reply_t>(
            connection, xcb_intern_atom(connection, 0, name.size(), name.c_str()), xcb_intern_atom_reply);
        return atom ? atom->atom : xcb_atom_t(XCB_NONE);
    }();
    if (selection == XCB_NONE) return false;
    const auto owner = TakeReply<xcb_get_selection_owner_reply_t>(
        connection, xcb_get_selection_owner(connection, selection), xcb_get_selection_owner_reply);
    return owner && owner->owner != XCB_NONE;
}
