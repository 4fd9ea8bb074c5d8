// A stream that takes the first `capacity` bytes and refuses the rest, like a full disk.
#pragma once

#include "core/stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class FullAfter : public TStream {
public:
    explicit FullAfter(std::size_t capacity) : capacity_(capacity) {}
    std::size_t Write(const void* data, std::size_t count) override {
        const std::size_t n = std::min(count, capacity_ - bytes_.size());
        bytes_.insert(bytes_.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + n);
        return n;
    }
    const std::vector<std::uint8_t>& Written() const { return bytes_; }

private:
    std::size_t capacity_;
    std::vector<std::uint8_t> bytes_;
};
