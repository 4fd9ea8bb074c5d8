// The system-wide Print Screen key. The desktop answers a registration when it can: X11 at
// once, a portal after asking the user or its settings.
#pragma once

#include <functional>
#include <string>

enum class PrintKeyRegistration {
    Registered,  // presses arrive from now on
    Refused,     // another program holds the key
    NotOffered,  // this desktop lets no program take the key; the user binds `pictavan --shot`
    // The desktop's own shortcut holds the key for now: the user is told where to free it
    // (HeldKeyAdvice), and presses arrive once it is freed, with no further answer.
    HeldByDesktop,
};

class IHotKey {
public:
    virtual ~IHotKey() = default;

    // Asks for Print Screen without modifier keys for the whole desktop (a lit NumLock or
    // CapsLock does not matter). `onAnswer` runs once, on the GUI thread, when the desktop
    // answers (inside this call when it answers at once); nothing is held unless it says
    // Registered. `onPress` then runs on the GUI thread for every press.
    virtual void Register(std::function<void()> onPress, std::function<void(PrintKeyRegistration)> onAnswer) = 0;

    // Gives the key back; safe to call when nothing is held.
    virtual void Unregister() = 0;

    // Drops every press made until now that has not reached `onPress` yet (presses made
    // while a shot was being taken).
    virtual void DiscardPendingPresses() = 0;

    // Where the user frees the key, in the desktop's own words, after a HeldByDesktop answer.
    virtual std::string HeldKeyAdvice() const { return {}; }
};
