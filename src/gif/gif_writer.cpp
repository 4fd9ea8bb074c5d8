#include "gif_writer.h"

#include "core/stream.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::size_t kBufferBytes = std::size_t(256) * 256;
}

TGIFWriter::TGIFWriter(TStream& stream) : stream_(stream), buffer_(new std::uint8_t[kBufferBytes]) {
    static_assert(kBufferBytes == std::size_t(kBlockBytes) * kBlocksPerWrite);
    StartBlock(buffer_.get());
}

void TGIFWriter::Write(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const std::size_t room = std::min(count, std::size_t(blockEnd_ - next_));
        std::memcpy(next_, bytes, room);
        next_ += room;
        bytes += room;
        count -= room;
        if (next_ == blockEnd_) CloseBlock();
    }
}

void TGIFWriter::CloseBlock() {
    *blockStart_ = std::uint8_t(next_ - blockStart_ - 1);
    if (next_ != buffer_.get() + kBufferBytes) return StartBlock(next_);
    WriteUpTo(next_);
}

void TGIFWriter::ReleaseCompleteBlocks() { WriteUpTo(blockStart_); }

void TGIFWriter::Release() {
    if (next_ - blockStart_ == 1) return WriteUpTo(blockStart_);
    *blockStart_ = std::uint8_t(next_ - blockStart_ - 1);
    WriteUpTo(next_);
}

void TGIFWriter::WriteUpTo(const std::uint8_t* end) {
    // The buffer is empty again afterwards, also when the write fails: nothing is written twice.
    StartBlock(buffer_.get());
    if (end != buffer_.get()) stream_.WriteBuffer(buffer_.get(), std::size_t(end - buffer_.get()));
}
