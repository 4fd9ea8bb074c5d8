// sway focuses every window it maps, unless a no_focus rule of the user's says otherwise: a
// window of ours shown again after a shot would take the keyboard focus from the program the
// user was in. That program's window is given the focus back as soon as sway has focused ours.
#pragma once

#include <QObject>

#include <memory>

class SwayFocusReturn {
public:
    // Right before a window of ours is shown again: the window that has the focus now, when it
    // belongs to another program, gets it back once ours has it. Not waited for longer than a
    // moment: a window sway does not focus is left so.
    void KeepFocusWhereItIs();

private:
    void StopWaiting();

    // The wait for the focus: its connections go with it.
    std::unique_ptr<QObject> waiting_;
};
