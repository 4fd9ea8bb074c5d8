// Byte streams that the BMP, GIF and JPEG writers write into: a file or memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TStream {
public:
    virtual ~TStream() = default;
    // Writes up to count bytes; returns how many were written.
    virtual std::size_t Write(const void* data, std::size_t count) = 0;
    // Writes all count bytes or raises StreamWriteError.
    void WriteBuffer(const void* data, std::size_t count);
};

// An unbuffered file: every Write is one write to the file, so callers gather their
// bytes into blocks themselves.
class TFileStream : public TStream {
public:
    enum class Mode {
        CreateOrTruncate,  // replace whatever file has the name
        CreateNew,         // fail with EEXIST if the name is taken
    };
    // Raises FileCreateError with the full path and the system's reason.
    TFileStream(const std::string& path, Mode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::size_t Write(const void* data, std::size_t count) override;

private:
    int fd_ = -1;
};

class TMemoryStream : public TStream {
public:
    std::size_t Write(const void* data, std::size_t count) override;
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    void Clear() { bytes_.clear(); }

private:
    std::vector<std::uint8_t> bytes_;
};
