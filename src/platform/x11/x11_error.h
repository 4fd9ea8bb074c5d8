// The X11 layer's own failure: no X server to talk to, or one it cannot read the screen of.
#pragma once

#include <stdexcept>
#include <string>

class X11Error : public std::runtime_error {
public:
    explicit X11Error(const std::string& message) : std::runtime_error(message) {}
};
