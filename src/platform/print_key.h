// The system-wide Print Screen key. The desktop answers a registration when it can: X11 at
// once, a portal after asking the user or its settings.
#pragma once

#include <functional>
#include <string>

enum class PrintKeyRegistration {
    Registered,  // presses arrive from now on
    Refused,     // the key cannot be had at all
    HeldElsewhere,  // another program holds the key now; it is taken as soon as that program
                    // lets it go, and presses arrive from then on (no second answer comes)
    NotOffered,  // this desktop lets no program take the key; the user binds `pictavan --shot`
};

class IHotKey {
public:
    virtual ~IHotKey() = default;

    // Asks for Print Screen without modifier keys for the whole desktop (a lit NumLock or
    // CapsLock does not matter). `onAnswer` runs once, on the GUI thread, when the desktop
    // answers (inside this call when it answers at once); nothing is held unless it says
    // Registered, or until the key comes free after HeldElsewhere. `onPress` then runs on the
    // GUI thread for every press.
    virtual void Register(std::function<void()> onPress, std::function<void(PrintKeyRegistration)> onAnswer) = 0;

    // Gives the key back; safe to call when nothing is held.
    virtual void Unregister() = 0;

    // Drops every press made until now that has not reached `onPress` yet (presses made
    // while a shot was being taken).
    virtual void DiscardPendingPresses() = 0;

    // Where the user frees the key, in the desktop's own words, after a HeldElsewhere answer;
    // empty where the key handler cannot tell who holds it.
    virtual std::string HeldKeyAdvice() const { return {}; }
};
