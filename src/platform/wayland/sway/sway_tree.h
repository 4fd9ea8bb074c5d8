// The focused window on sway, from its IPC socket ($SWAYSOCK): the layout tree (GET_TREE)
// names the focused node and its rectangle; the title bar lies above that rectangle.
#pragma once

#include <QByteArray>
#include <QRect>

#include <optional>

// sway's layout tree as JSON; nothing when sway does not run here or does not answer.
std::optional<QByteArray> SwayLayoutTree();

// The outer rectangle (title bar and borders included) of the focused window in the tree, in
// layout coordinates; nothing when no window has the focus (an empty workspace).
std::optional<QRect> FocusedWindowFrame(const QByteArray& treeJson);
