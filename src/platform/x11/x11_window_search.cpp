#include "x11_window_search.h"

#include <QString>

#include <algorithm>

namespace {

// Enough of a title to hold any spelling of `title` (a letter's other case may take more
// bytes in UTF-8); a longer title cannot equal it.
std::uint32_t TitleLongsFor(const std::string& title) { return std::uint32_t(title.size()) + 1; }

std::vector<xcb_window_t> WindowsOf(xcb_get_property_reply_t* list) {
    if (!list || list->format != 32) return {};
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
    return std::vector<xcb_window_t>(ids, ids + xcb_get_property_value_length(list) / 4);
}

// WM_NAME is Latin-1 unless its type says UTF-8; compound text is read as Latin-1 too,
// which is exact for its ASCII part.
QString DecodeTitle(xcb_get_property_reply_t* reply, xcb_atom_t utf8String) {
    const std::string bytes = PropertyBytes(reply);
    const auto size = qsizetype(bytes.size());
    return reply->type == utf8String ? QString::fromUtf8(bytes.data(), size) : QString::fromLatin1(bytes.data(), size);
}

}  // namespace

X11WindowSearch::X11WindowSearch(const XcbConnection& connection)
    : connection_(connection), c_(connection.get()), netClientList_(connection.Atom("_NET_CLIENT_LIST")),
      netWmName_(connection.Atom("_NET_WM_NAME")), utf8String_(connection.Atom("UTF8_STRING")) {}

std::vector<xcb_window_t> X11WindowSearch::ChildrenOf(const std::vector<xcb_window_t>& parents) {
    std::vector<xcb_query_tree_cookie_t> cookies;
    cookies.reserve(parents.size());
    for (xcb_window_t parent : parents) cookies.push_back(xcb_query_tree(c_, parent));
    std::vector<xcb_window_t> children;
    for (auto cookie : cookies) {
        auto tree = TakeReply<xcb_query_tree_reply_t>(c_, cookie, xcb_query_tree_reply);
        if (!tree) continue;  // gone since we asked
        const xcb_window_t* ids = xcb_query_tree_children(tree.get());
        children.insert(children.end(), ids, ids + xcb_query_tree_children_length(tree.get()));
    }
    return children;
}

std::vector<xcb_window_t> X11WindowSearch::Candidates() {
    PropertyRequest clientList(c_, connection_.Root(), netClientList_, XCB_ATOM_WINDOW, 1u << 16);
    std::vector<xcb_window_t> windows = ChildrenOf({connection_.Root()});
    // One level down covers the clients in frames of managers that keep no client list.
    const std::vector<xcb_window_t> framed = ChildrenOf(windows);
    const std::vector<xcb_window_t> listed = WindowsOf(clientList.Take().get());
    windows.insert(windows.end(), framed.begin(), framed.end());
    windows.insert(windows.end(), listed.begin(), listed.end());
    std::sort(windows.begin(), windows.end());
    windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
    return windows;
}

bool X11WindowSearch::TopLevelWindowExists(const std::string& title) {
    const QString wanted = QString::fromStdString(title);
    const std::vector<xcb_window_t> windows = Candidates();
    // Every name request goes out before the first answer is read: one round trip in all.
    std::vector<PropertyRequest> requests;
    const std::uint32_t longs = TitleLongsFor(title);
    requests.reserve(windows.size() * 2);
    for (xcb_window_t w : windows) {
        requests.emplace_back(c_, w, netWmName_, utf8String_, longs);
        requests.emplace_back(c_, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, longs);
    }
    bool found = false;
    for (auto& request : requests) {
        auto name = request.Take();  // every reply is taken, so none is left behind
        if (found || !name || name->bytes_after > 0) continue;
        found = DecodeTitle(name.get(), utf8String_).compare(wanted, Qt::CaseInsensitive) == 0;
    }
    return found;
}
