// Finds a top-level window by its title, letter case aside: the running-instance check.
// Top-level means the root's children, mapped or not, and the client windows that window
// managers put inside their frames (listed in _NET_CLIENT_LIST, or found as the frames'
// children when no list is kept).
#pragma once

#include "platform/instance_channel.h"
#include "xcb_connection.h"

#include <vector>

// As the running-instance channel, the instance's name is the title of the application's
// hidden window.
class X11WindowSearch : public IInstanceChannel {
public:
    explicit X11WindowSearch(const XcbConnection& connection);
    // Is there a top-level window, mapped or not, whose title is `title`, letter case aside?
    bool TopLevelWindowExists(const std::string& title);

    bool OtherInstanceRuns(const std::string& name) override { return TopLevelWindowExists(name); }
    void Claim(const std::string&) override {}

private:
    std::vector<xcb_window_t> Candidates();
    std::vector<xcb_window_t> ChildrenOf(const std::vector<xcb_window_t>& parents);

    const XcbConnection& connection_;
    xcb_connection_t* c_;
    xcb_atom_t netClientList_;
    xcb_atom_t netWmName_;
    xcb_atom_t utf8String_;
};
