#include "gif_writer.h"

#include "core/stream.h"

void TGIFWriter::Flush() {
    buffer_[0] = std::uint8_t(fill_ - 1);
    stream_.WriteBuffer(buffer_.data(), std::size_t(fill_));
    fill_ = 1;
}

void TGIFWriter::Release() {
    if (fill_ > 1) Flush();
}
