/*
 * Joins path and system reason into the message, keeping the number.
 */
#include "errors.h"

#include <cstring>

FileCreateError::FileCreateError(const std::string& path, int errorNumber)
    : std::runtime_error("Cannot create file \"" + path + "\". " + std::strerror(errorNumber)),
      errorNumber_(errorNumber) {}
