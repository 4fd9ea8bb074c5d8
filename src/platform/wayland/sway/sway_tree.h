// The focused window on sway, from its IPC (GET_TREE): the layout tree names the focused node,
// its rectangle (the title bar lies above it), its id and the process that owns it.
#pragma once

#include <QByteArray>
#include <QRect>

#include <cstdint>
#include <optional>

// sway's layout tree as JSON; nothing when sway does not run here or does not answer.
std::optional<QByteArray> SwayLayoutTree();

// The outer rectangle (title bar and borders included) of the focused window in the tree, in
// layout coordinates; nothing when no window has the focus (an empty workspace).
std::optional<QRect> FocusedWindowFrame(const QByteArray& treeJson);

struct SwayWindow {
    std::int64_t id = 0;  // the container's id, as criteria name it (con_id)
    std::int64_t pid = 0;
};

// The window that has the focus in the tree; nothing when none has it (an empty workspace).
std::optional<SwayWindow> FocusedWindow(const QByteArray& treeJson);
