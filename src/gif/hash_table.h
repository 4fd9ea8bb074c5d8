// The LZW dictionary: (prefix code, index) keys mapped to codes in a fixed open-addressing
// table, so a look-up costs a few word compares and nothing is allocated per pixel.
#pragma once

#include <array>
#include <cstdint>

namespace lzw_hash {

// A prime well above the 3837 entries that one dictionary can hold.
inline constexpr int kSlots = 8009;
inline constexpr int kCodes = 4096;

// Per prefix code, (the multiple of 256 of key XOR key / 16) mod kSlots for its keys. A
// constant in the header, so a look-up reads it at a fixed address, with no call on the way.
inline constexpr std::array<std::uint16_t, kCodes> kPrefixHashes = [] {
    std::array<std::uint16_t, kCodes> t{};
    for (int prefix = 0; prefix < kCodes; ++prefix)
        t[std::size_t(prefix)] = std::uint16_t((((prefix << 8) ^ (prefix << 4)) & ~0xFF) % kSlots);
    return t;
}();

}  // namespace lzw_hash

class THashTable {
public:
    static constexpr int Size = lzw_hash::kSlots;
    static constexpr int Absent = -1;

    // Every slot free.
    THashTable() { Clear(); }
    void Clear();

    // key = prefix code * 256 + index (at most 20 bits); code has 12 bits.
    void Insert(std::uint32_t key, int code) { Store(FindSlot(key), key, code); }
    // The code stored for key, or Absent.
    int Lookup(std::uint32_t key) const {
        const int slot = FindSlot(key);
        return Holds(slot, key) ? CodeAt(slot) : Absent;
    }

    // The slot that holds key, or else the free slot where Insert would put it: the
    // encoder looks up and then inserts the same key, and walks the probe path only once.
    int FindSlot(std::uint32_t key) const { return FindSlotFrom(Hash(key), key); }
    // The same, the probe starting at `slot` = Hash(key).
    int FindSlotFrom(int slot, std::uint32_t key) const {
        for (;;) {
            const std::uint32_t stored = KeyOf(slots_[std::size_t(slot)]);
            if (stored == key || stored == FreeKey) return slot;
            slot = NextProbe(slot);
        }
    }
    bool Holds(int slot, std::uint32_t key) const { return KeyOf(slots_[std::size_t(slot)]) == key; }
    int CodeAt(int slot) const { return int(slots_[std::size_t(slot)] & 0xFFF); }
    void Store(int slot, std::uint32_t key, int code) {
        slots_[std::size_t(slot)] = (key << 12) | (std::uint32_t(code) & 0xFFF);
    }

    // (key XOR key / 16) mod Size. The value is below 2^20, where one multiply by the
    // reciprocal scaled by 2^40 gives the exact quotient: the dividing is on the path from
    // one pixel to the next, so its latency counts.
    static int Hash(std::uint32_t key) {
        const std::uint64_t x = key ^ (key >> 4);
        const std::uint64_t quotient = (x * Reciprocal) >> 40;
        return int(x - quotient * Size);
    }
    // The same value for key = prefix * 256 + index, in two parts: what the prefix gives
    // (the multiple of 256 of key XOR key / 16) comes from a table, and the index adds less
    // than 256. The encoder waits for the prefix, the last look-up's answer, before each
    // look-up; the index is known long before, so the wait is one load and one add.
    static int Hash(int prefix, int index) {
        const int sum = lzw_hash::kPrefixHashes[std::size_t(prefix)] + (((prefix & 15) << 4) ^ index ^ (index >> 4));
        return sum >= Size ? sum - Size : sum;
    }
    static int NextProbe(int slot) {
        const int step = slot == 0 ? 1 : Size - slot;
        slot -= step;
        return slot < 0 ? slot + Size : slot;
    }

private:
    static constexpr std::uint64_t Reciprocal = ((std::uint64_t(1) << 40) + Size - 1) / Size;
    // A slot holds key << 12 | code; all ones in the key bits mark it free.
    static constexpr std::uint32_t FreeKey = 0xFFFFF;
    static std::uint32_t KeyOf(std::uint32_t slot) { return slot >> 12; }

    std::array<std::uint32_t, Size> slots_;
};
