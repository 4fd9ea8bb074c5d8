// The desktop of a program that has no screen to read: every picture request fails with a
// clear message, the Print key is not offered, there is no tray and no other instance. For
// tests of the program without a display, and for desktops the program cannot read yet.
#pragma once

#include "platform/desktop.h"

#include <memory>

class NullDesktop : public IDesktop {
public:
    NullDesktop();
    ~NullDesktop() override;

    IScreenSource& Screen() override;
    IHotKey& PrintKey() override;
    IWindowSystem& Windows() override;
    IInstanceChannel& Instances() override;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// The message of a failed picture request.
extern const char* const kNoScreenMessage;
