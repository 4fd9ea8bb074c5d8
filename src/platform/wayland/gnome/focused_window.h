// GNOME shows a portal's grant dialog only while a window of the asking program has the focus:
// a question asked from the tray or from a timer is never seen and fails after a while.
#pragma once

#include <QObject>

#include <functional>

// Runs `then` at once while a window of ours has the focus, else when one first gets it (never
// when `context` goes first).
void WhenAWindowOfOursHasTheFocus(QObject* context, std::function<void()> then);
