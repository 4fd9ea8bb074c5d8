// The desktop services besides the screen: finding a running instance by its window title
// and the system-wide Print Screen hot key. The X11 layer implements them; the windows see
// only these interfaces.
#pragma once

#include <functional>
#include <string>

class IWindowSearch {
public:
    virtual ~IWindowSearch() = default;
    // Is there a top-level window, mapped or not, whose title is `title`, letter case aside?
    virtual bool TopLevelWindowExists(const std::string& title) = 0;
};

class IHotKey {
public:
    virtual ~IHotKey() = default;
    // Claims Print Screen without modifier keys for the whole desktop (a lit NumLock or
    // CapsLock does not matter). `onPress` runs on the GUI thread for every press. Returns
    // false when another program holds the key; nothing is claimed then.
    virtual bool Register(std::function<void()> onPress) = 0;
    // Gives the key back; safe to call when nothing is claimed.
    virtual void Unregister() = 0;
    // Drops every press made until now that has not reached `onPress` yet (presses made
    // while a shot was being taken).
    virtual void DiscardPendingPresses() = 0;
};
