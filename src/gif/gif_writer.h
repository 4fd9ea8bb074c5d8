// Cuts the LZW byte stream into GIF data sub-blocks: a length byte and up to 255 data
// bytes each. The file stream does no buffering of its own and a noisy screen gives
// megabytes of data, so whole sub-blocks are gathered back to back and reach the output
// many at a time: one write per 256 bytes cost more than the compression itself. The bytes
// come in runs (the packed codes of many pixels), and are copied in a block's room at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class TStream;

class TGIFWriter {
public:
    explicit TGIFWriter(TStream& stream);
    TGIFWriter(const TGIFWriter&) = delete;
    TGIFWriter& operator=(const TGIFWriter&) = delete;

    void Write(const std::uint8_t* bytes, std::size_t count);
    // Writes the last, partly filled sub-block, if any, after the gathered ones; raises
    // StreamWriteError.
    void Release();
    // Writes the complete sub-blocks gathered so far and drops the partly filled one: a
    // frame that fails leaves only whole sub-blocks behind.
    void ReleaseCompleteBlocks();

private:
    static constexpr int kBlockBytes = 256;  // the length byte and 255 data bytes
    static constexpr int kBlocksPerWrite = 256;

    // Sets the block's length byte and opens the next one, writing out a full buffer.
    void CloseBlock();
    void WriteUpTo(const std::uint8_t* end);
    void StartBlock(std::uint8_t* at) {
        blockStart_ = at;
        next_ = at + 1;
        blockEnd_ = at + kBlockBytes;
    }

    TStream& stream_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint8_t* blockStart_ = nullptr;  // the length byte of the block being filled
    std::uint8_t* next_ = nullptr;
    std::uint8_t* blockEnd_ = nullptr;
};
