// Cuts the LZW byte stream into GIF data sub-blocks: a length byte and up to 255 data
// bytes, gathered in one 256-byte buffer so the output sees one write per block.
#pragma once

#include <array>
#include <cstdint>

class TStream;

class TGIFWriter {
public:
    explicit TGIFWriter(TStream& stream) : stream_(stream) {}
    TGIFWriter(const TGIFWriter&) = delete;
    TGIFWriter& operator=(const TGIFWriter&) = delete;

    void Write(std::uint8_t byte) {
        buffer_[std::size_t(fill_++)] = byte;
        if (fill_ == int(buffer_.size())) Flush();
    }
    // Writes the buffered sub-block (length byte and data); raises StreamWriteError.
    void Flush();
    // Writes the last, partly filled sub-block, if any. Not called on an error path, so a
    // failed frame leaves only complete sub-blocks behind.
    void Release();

private:
    TStream& stream_;
    std::array<std::uint8_t, 256> buffer_{};
    int fill_ = 1;  // byte 0 is the length byte
};
