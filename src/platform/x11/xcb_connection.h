// Small owners for XCB objects: a connection, replies (freed with free()), and reading one
// property of a window. XCB reports a failed request either as a null reply with an error,
// or as an error on a checked request; both are turned into "nothing" here so that windows
// vanishing under our feet never crash the caller.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// Takes a reply and drops the error, if any: the callers treat both alike.
template <typename T, typename Cookie, typename ReplyFn>
XcbReply<T> TakeReply(xcb_connection_t* c, Cookie cookie, ReplyFn replyFn) {
    xcb_generic_error_t* error = nullptr;
    XcbReply<T> reply(replyFn(c, cookie, &error));
    std::free(error);
    return reply;
}

// Waits for a checked void request; true when the server accepted it. The error code is
// stored in `errorCode` when given.
bool RequestSucceeded(xcb_connection_t* c, xcb_void_cookie_t cookie, std::uint8_t* errorCode = nullptr);

class XcbConnection {
public:
    // Connects to `displayName` (nullptr: $DISPLAY). Throws X11Error when that fails.
    explicit XcbConnection(const char* displayName);
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    xcb_screen_t* Screen() const { return screen_; }
    xcb_window_t Root() const { return screen_->root; }

    // The atom of `name`, made if it does not exist yet.
    xcb_atom_t Atom(const char* name) const;

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
};

// A request for one property, sent now and read later, so that many can be in flight at
// once (one round trip for a whole batch of windows).
class PropertyRequest {
public:
    PropertyRequest(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                    std::uint32_t maxLongs);
    // The property with its value, or nothing when the window or the property does not
    // exist, it is empty or it has another type than asked (XCB_ATOM_ANY accepts any).
    XcbReply<xcb_get_property_reply_t> Take();

private:
    xcb_connection_t* connection_;
    xcb_get_property_cookie_t cookie_;
};

// The first 32-bit value of a WINDOW or CARDINAL property, 0 when absent.
std::uint32_t ReadCardinalOrWindow(xcb_get_property_reply_t* reply);
// A property's bytes as a string.
std::string PropertyBytes(xcb_get_property_reply_t* reply);
