#include "desktop_watch.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

namespace e2e {

namespace {

// The program's windows carry its file name as their class.
const char* const kProgramClass = "pictavan";
constexpr long kLargestIcon = 48;

std::string XwininfoOf(WindowId window) { return RunTool({"xwininfo", "-id", std::to_string(window)}).output; }

// Visible windows of the process's class, in xdotool's order.
std::vector<WindowId> ClassWindowsOf(ProgramProcess& process) {
    const ToolResult r = RunTool({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                                  std::to_string(process.Pid()), "--classname", kProgramClass});
    std::vector<WindowId> windows;
    std::istringstream ids(r.output);
    for (WindowId id; ids >> id;) windows.push_back(id);
    return windows;
}

std::optional<WindowId> FirstClassWindow(ProgramProcess& process, const std::function<bool(WindowId)>& wanted) {
    for (WindowId id : ClassWindowsOf(process))
        if (wanted(id)) return id;
    return std::nullopt;
}

std::optional<WindowId> WaitForClassWindow(ProgramProcess& process, Milliseconds timeout,
                                           const std::function<bool(WindowId)>& wanted) {
    std::optional<WindowId> found;
    PollUntil([&] { return (found = FirstClassWindow(process, wanted)).has_value() || !process.Running(); }, timeout);
    return found;
}

bool IsIcon(WindowId window) {
    const WindowGeometry g = GeometryOf(window);
    return g.width > 0 && g.width <= kLargestIcon && g.height > 0 && g.height <= kLargestIcon;
}

bool IsPopup(WindowId window) {
    const std::string info = XwininfoOf(window);
    return info.find("Override Redirect State: yes") != std::string::npos &&
           NumberAfter(info, "Width:") > kLargestIcon;
}

}  // namespace

WindowGeometry GeometryOf(WindowId window) {
    const std::string info = XwininfoOf(window);
    return {NumberAfter(info, "Absolute upper-left X:"), NumberAfter(info, "Absolute upper-left Y:"),
            NumberAfter(info, "Width:"), NumberAfter(info, "Height:")};
}

WindowGeometry FrameOf(TestDisplay& display, WindowId client) {
    xcb_window_t frame = xcb_window_t(client);
    for (xcb_window_t parent = display.Parent(frame); parent != display.Root() && parent != XCB_NONE;
         parent = display.Parent(frame))
        frame = parent;
    return GeometryOf(frame);
}

std::string MapStateOf(WindowId window) {
    const std::string info = XwininfoOf(window);
    const std::string label = "Map State: ";
    const std::size_t at = info.find(label);
    if (at == std::string::npos) return {};
    const std::size_t from = at + label.size();
    return info.substr(from, info.find('\n', from) - from);
}

bool Iconified(WindowId window) {
    const std::string state =
        RunTool({"xprop", "-id", std::to_string(window), "WM_STATE", "_NET_WM_STATE"}).output;
    return state.find("window state: Iconic") != std::string::npos ||
           state.find("_NET_WM_STATE_HIDDEN") != std::string::npos;
}

bool TrayHostRunning(TestDisplay& display) {
    xcb_connection_t* c = display.c();
    const xcb_atom_t selection = display.Atom("_NET_SYSTEM_TRAY_S0");
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
    return reply && reply->owner != XCB_NONE;
}

std::optional<WindowId> FindTrayIcon(ProgramProcess& process) { return FirstClassWindow(process, IsIcon); }

std::optional<WindowId> WaitForTrayIcon(ProgramProcess& process, Milliseconds timeout) {
    return WaitForClassWindow(process, timeout, IsIcon);
}

std::optional<WindowId> FindPopupMenu(ProgramProcess& process) { return FirstClassWindow(process, IsPopup); }

std::optional<WindowId> WaitForPopupMenu(ProgramProcess& process, Milliseconds timeout) {
    return WaitForClassWindow(process, timeout, IsPopup);
}

std::optional<WindowId> WaitForWindowOfSize(ProgramProcess& process, long width, long height, Milliseconds timeout) {
    return WaitForClassWindow(process, timeout, [&](WindowId id) {
        const WindowGeometry g = GeometryOf(id);
        return g.width == width && g.height == height;
    });
}

void ChooseFromMenu(WindowId menu, TrayMenuItem item) {
    // Three items of one height with two thin separators between them: the middle item lies
    // at half the height, the others as far from the top and bottom edges.
    const WindowGeometry g = GeometryOf(menu);
    const long edgeItem = g.height / 7;
    const long y = item == TrayMenuItem::Restaurar ? edgeItem
                   : item == TrayMenuItem::Fechar  ? g.height / 2
                                                   : g.height - edgeItem;
    Click(menu, int(g.width / 2), int(y));
}

MapEvents::MapEvents(TestDisplay& display, WindowId window) : display_(display), window_(xcb_window_t(window)) {
    const std::uint32_t mask[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_change_window_attributes(display_.c(), window_, XCB_CW_EVENT_MASK, mask);
    display_.Sync();
}

int MapEvents::Maps() {
    Collect();
    return maps_;
}

int MapEvents::Unmaps() {
    Collect();
    return unmaps_;
}

void MapEvents::Collect() {
    // After a round trip every event the server has sent us so far is in our queue.
    display_.Sync();
    while (xcb_generic_event_t* event = xcb_poll_for_event(display_.c())) {
        const int type = event->response_type & 0x7F;
        if (type == XCB_MAP_NOTIFY && reinterpret_cast<xcb_map_notify_event_t*>(event)->window == window_) ++maps_;
        if (type == XCB_UNMAP_NOTIFY && reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window == window_)
            ++unmaps_;
        std::free(event);
    }
}

}  // namespace e2e
