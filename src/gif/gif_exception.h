// The error every part of the GIF encoder raises for a picture it cannot write.
#pragma once

#include <stdexcept>
#include <string>

class GIFException : public std::runtime_error {
public:
    explicit GIFException(const std::string& message) : std::runtime_error(message) {}
};
