// Print Screen as a hot key for the whole desktop: passive grabs of every keycode that
// carries the Print key symbol on the root window, with no modifier and with each
// combination of the lock modifiers (NumLock, CapsLock), so that Ctrl, Alt, Shift or Super
// with Print do not trigger it. The grabs live on a connection of their own, read through a
// QSocketNotifier, so the presses reach the callback on the thread that registered
// (the GUI thread) and no other request of the program ever swallows one. While another
// client holds the key (a desktop's screenshot tool, a window manager's binding), the grabs
// are tried again every few seconds, so the key is ours soon after it comes free.
#pragma once

#include "platform/print_key.h"
#include "x11_xinput_key_grab.h"
#include "xcb_connection.h"

#include <cstdint>
#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;

class X11HotKey : public IHotKey {
public:
    // Takes over `connection`; it should be used for nothing else. Register needs a
    // QCoreApplication on the calling thread.
    explicit X11HotKey(std::unique_ptr<XcbConnection> connection);
    ~X11HotKey() override;

    // Answers at once: Registered; HeldElsewhere when another client holds a combination (the
    // grabs are then tried again until they all succeed); Refused when no key carries Print.
    void Register(std::function<void()> onPress, std::function<void(PrintKeyRegistration)> onAnswer) override;
    void Unregister() override;
    void DiscardPendingPresses() override;

private:
    struct Grab {
        xcb_keycode_t keycode;
        std::uint16_t modifiers;
    };

    // Grabs every combination, or none; true when all are held.
    bool GrabPrint(std::function<void()> onPress);
    void RetryWhileHeldElsewhere(std::function<void()> onPress);
    void RetryGrab();
    std::vector<xcb_keycode_t> PrintKeycodes();
    std::vector<std::uint16_t> ModifierCombinations();
    void Ungrab(const std::vector<Grab>& grabs);
    void ListenForPresses();
    void DrainEvents();
    // Reads every event queued on the connection; returns how many were presses of Print.
    int TakeQueuedPresses();

    std::unique_ptr<XcbConnection> connection_;
    xcb_connection_t* c_;
    // Destroyed before the connection it lives on.
    XInputKeyGrab xinputGrab_;
    std::vector<Grab> grabs_;
    std::vector<xcb_keycode_t> keycodes_;
    std::function<void()> onPress_;
    int pendingPresses_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    // While another client holds the key: the tries, and whom a press goes to once it is ours.
    std::unique_ptr<QTimer> retry_;
    std::function<void()> waitingOnPress_;
};
