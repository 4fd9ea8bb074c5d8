#include "xcb_connection.h"

#include "x11_error.h"

#include <cstring>

namespace {

std::string DisplayLabel(const char* displayName) {
    if (displayName) return std::string("\"") + displayName + "\"";
    const char* env = std::getenv("DISPLAY");
    if (!env || !*env) return "(DISPLAY is not set)";
    return std::string("\"") + env + "\"";
}

}  // namespace

bool RequestSucceeded(xcb_connection_t* c, xcb_void_cookie_t cookie, std::uint8_t* errorCode) {
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    if (errorCode) *errorCode = error ? error->error_code : 0;
    const bool ok = !error;
    std::free(error);
    return ok && !xcb_connection_has_error(c);
}

XcbConnection::XcbConnection(const char* displayName) {
    int screenNumber = 0;
    connection_ = xcb_connect(displayName, &screenNumber);
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        throw X11Error("Cannot open the X display " + DisplayLabel(displayName));
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; it.rem && i < screenNumber; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(connection_);
        throw X11Error("The X display " + DisplayLabel(displayName) + " has no screen " + std::to_string(screenNumber));
    }
    screen_ = it.data;
}

XcbConnection::~XcbConnection() { xcb_disconnect(connection_); }

xcb_atom_t XcbConnection::Atom(const char* name) const {
    auto cookie = xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(name)), name);
    auto reply = TakeReply<xcb_intern_atom_reply_t>(connection_, cookie, xcb_intern_atom_reply);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

PropertyRequest::PropertyRequest(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                 std::uint32_t maxLongs)
    : connection_(c), cookie_(xcb_get_property(c, 0, window, property, type, 0, maxLongs)) {}

XcbReply<xcb_get_property_reply_t> PropertyRequest::Take() {
    auto reply = TakeReply<xcb_get_property_reply_t>(connection_, cookie_, xcb_get_property_reply);
    if (!reply || reply->type == XCB_ATOM_NONE || xcb_get_property_value_length(reply.get()) <= 0) return nullptr;
    return reply;
}

std::uint32_t ReadCardinalOrWindow(xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply) < 4) return 0;
    std::uint32_t value;
    std::memcpy(&value, xcb_get_property_value(reply), 4);
    return value;
}

std::string PropertyBytes(xcb_get_property_reply_t* reply) {
    if (!reply) return {};
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply));
    return std::string(bytes, std::size_t(xcb_get_property_value_length(reply)));
}
