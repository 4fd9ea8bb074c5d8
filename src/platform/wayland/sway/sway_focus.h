// sway focuses every window it maps, unless a no_focus rule of the user's says otherwise: a
// window of ours shown again after a shot would take the keyboard focus from the program the
// user was in. That program's window is remembered before the hide and given the focus back
// as soon as sway has focused ours.
#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

class SwayFocusReturn {
public:
    // Remembers the focused window, right before a window of ours is hidden, when it belongs
    // to another program.
    void Remember();
    // A window of ours is being shown again: once it has the focus, the remembered window gets
    // it back. Not waited for longer than a moment: a window sway does not focus is left so.
    void ReturnOnceShown();

private:
    void StopWaiting();

    std::optional<std::int64_t> remembered_;
    // The wait for the focus: its connections go with it.
    std::unique_ptr<QObject> waiting_;
};
