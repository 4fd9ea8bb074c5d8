// The LZW dictionary: (prefix code, index) keys mapped to codes in a fixed open-addressing
// table, so a look-up costs a few word compares and nothing is allocated per pixel.
#pragma once

#include <array>
#include <cstdint>

class THashTable {
public:
    // A prime well above the 3837 entries that one dictionary can hold.
    static constexpr int Size = 8009;
    static constexpr int Absent = -1;

    // Every slot free.
    THashTable() { Clear(); }
    void Clear();

    // key = prefix code * 256 + index (at most 20 bits); code has 12 bits.
    void Insert(std::uint32_t key, int code);
    // The code stored for key, or Absent.
    int Lookup(std::uint32_t key) const;

    static int Hash(std::uint32_t key) { return int((key ^ (key >> 4)) % Size); }
    static int NextProbe(int slot) {
        const int step = slot == 0 ? 1 : Size - slot;
        slot -= step;
        return slot < 0 ? slot + Size : slot;
    }

private:
    // A slot holds key << 12 | code; all ones in the key bits mark it free.
    static constexpr std::uint32_t FreeKey = 0xFFFFF;
    static std::uint32_t KeyOf(std::uint32_t slot) { return slot >> 12; }

    std::array<std::uint32_t, Size> slots_;
};
