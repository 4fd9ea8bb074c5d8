// The error types that the imaging and file code raise. Every failure of a shot travels as
// one of these (or another std::exception) up to the application's error handler.
#pragma once

#include <stdexcept>
#include <string>

// A file that could not be created: "Cannot create file "<path>". <system reason>".
class FileCreateError : public std::runtime_error {
public:
    FileCreateError(const std::string& path, int errorNumber);
    int ErrorNumber() const { return errorNumber_; }

private:
    int errorNumber_;
};

// Fewer bytes written than asked (a full disk, a broken pipe).
class StreamWriteError : public std::runtime_error {
public:
    StreamWriteError() : std::runtime_error("Stream write error") {}
};

// Storage that could not be made.
class OutOfResourcesError : public std::runtime_error {
public:
    OutOfResourcesError() : std::runtime_error("Out of system resources") {}
};

// libjpeg stopped a compression: "JPEG error #<the library's message code>".
class JPEGError : public std::runtime_error {
public:
    explicit JPEGError(int messageCode)
        : std::runtime_error("JPEG error #" + std::to_string(messageCode)), messageCode_(messageCode) {}
    int MessageCode() const { return messageCode_; }

private:
    int messageCode_;
};
