// The dictionary's strings of one colour repeated (c, cc, ccc, ...), per colour in order of
// length. Flat areas are long runs of one index; walking such a run through the dictionary
// costs one dependent look-up per pixel (or pair), but the strings of a run are always added
// one longer than the last, so for a run of r pixels the string it ends on is found at once:
// the code of c repeated n + r times, if the dictionary has one that long.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class TLZWRuns {
public:
    static constexpr int kCodes = 4096;

    // Only the roots: each colour's run of length 1 is its own code.
    void Reset(int rootCount) {
        for (int c = 0; c < rootCount; ++c) {
            std::vector<std::uint16_t>& codes = runCodes_[std::size_t(c)];
            if (codes.empty()) codes.push_back(std::uint16_t(c));
            codes.resize(1);  // keeps the room it had
            tags_[std::size_t(c)] = Tag(c, 1);
        }
    }

    // The dictionary gave `code` to the string `prefix` followed by `index`.
    void Added(int code, int prefix, int index) {
        const std::uint32_t from = tags_[std::size_t(prefix)];
        if ((from & kSameTag) == (kRunFlag | Doubled(index))) [[unlikely]]
            return Lengthened(code, from, index);
        tags_[std::size_t(code)] = 0;
    }

    // When the string `prefix` is a run of colour c and the next two indices (`nextTwo`, the
    // first in the low byte) are c too: moves prefix on to the run string that ends where the
    // pixels' run ends, or the longest one the dictionary has if that comes first, and pixel
    // past the pixels it took. False, with nothing moved, when there is no such longer string.
    bool Follow(int& prefix, const std::uint8_t*& pixel, const std::uint8_t* end, std::uint32_t nextTwo) const {
        const std::uint32_t tag = TagOf(prefix);
        if ((tag & kSameTag) != (kRunFlag | nextTwo)) return false;
        const int colour = pixel[0];
        const int length = LengthOf(tag), longest = LongestRun(colour);
        if (length >= longest) return false;
        const std::size_t ahead = RunLength(pixel + 2, end, std::uint8_t(colour)) + 2;
        const int reach = int(std::min(ahead, std::size_t(longest - length)));
        prefix = RunCode(colour, length + reach);
        pixel += reach;
        return true;
    }

    // A tag that equals kRunFlag | Doubled(c) under kSameTag when `code` is a run of colour c,
    // so one compare with the next two indices tells that the run goes on.
    std::uint32_t TagOf(int code) const { return tags_[std::size_t(code)]; }
    static constexpr std::uint32_t kRunFlag = 1u << 31, kSameTag = kRunFlag | 0xFFFF;
    static std::uint32_t Doubled(int index) { return std::uint32_t(index) << 8 | std::uint32_t(index); }
    static int LengthOf(std::uint32_t tag) { return int(tag >> kLengthShift & 0x7FFF); }

    // The longest run of colour c the dictionary has, and the code of its run of `length`.
    int LongestRun(int c) const { return int(runCodes_[std::size_t(c)].size()); }
    int RunCode(int c, int length) const { return runCodes_[std::size_t(c)][std::size_t(length - 1)]; }

    // How many indices from `from` on, up to `end`, equal c.
    static std::size_t RunLength(const std::uint8_t* from, const std::uint8_t* end, std::uint8_t c) {
        const std::uint64_t pattern = 0x0101010101010101ull * c;
        const std::uint8_t* p = from;
        for (; end - p >= 8; p += 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (const std::uint64_t differs = word ^ pattern) {
                const int bit = std::endian::native == std::endian::little ? std::countr_zero(differs)
                                                                           : std::countl_zero(differs);
                return std::size_t(p - from) + std::size_t(bit / 8);
            }
        }
        while (p != end && *p == c) ++p;
        return std::size_t(p - from);
    }

private:
    static constexpr int kLengthShift = 16;
    // `code` is the run of colour `index` one longer than the run tagged `from`.
    [[gnu::noinline]] void Lengthened(int code, std::uint32_t from, int index) {
        tags_[std::size_t(code)] = from + (1u << kLengthShift);
        runCodes_[std::size_t(index)].push_back(std::uint16_t(code));
    }
    static std::uint32_t Tag(int c, int length) { return kRunFlag | std::uint32_t(length) << kLengthShift | Doubled(c); }

    std::array<std::uint32_t, kCodes> tags_{};
    std::array<std::vector<std::uint16_t>, 256> runCodes_;
};
