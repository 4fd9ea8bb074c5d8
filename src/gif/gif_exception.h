// The error every part of the GIF encoder raises for a picture it cannot write.
#pragma once

#include <stdexcept>
#include <string>

// Texts shared by the image, which refuses a logical screen smaller than its frames, and the
// frames, which warn when they outgrow it.
inline constexpr const char* ImageWidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* ImageHeightTooSmall = "Image height too small for contained frames";

class GIFException : public std::runtime_error {
public:
    explicit GIFException(const std::string& message) : std::runtime_error(message) {}
};
