// The dictionary's strings of one colour repeated (c, cc, ccc, ...), per colour in order of
// length. Flat areas are long runs of one index; walking such a run through the dictionary
// costs one dependent look-up per pixel (or pair), but the strings of a run are always added
// one longer than the last, so for a run of r pixels the string it ends on is found at once:
// the code of c repeated n + r times, if the dictionary has one that long.
#pragma once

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
        const bool extendsRun = (from & kSameTag) == (kRunFlag | Doubled(index));
        tags_[std::size_t(code)] = extendsRun ? from + (1u << kLengthShift) : 0;
        if (extendsRun) runCodes_[std::size_t(index)].push_back(std::uint16_t(code));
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
    static std::uint32_t Tag(int c, int length) { return kRunFlag | std::uint32_t(length) << kLengthShift | Doubled(c); }

    std::array<std::uint32_t, kCodes> tags_{};
    std::array<std::vector<std::uint16_t>, 256> runCodes_;
};
