#include "hash_table.h"

#include <cstring>

void THashTable::Clear() { std::memset(slots_.data(), 0xFF, sizeof slots_); }

void THashTable::Insert(std::uint32_t key, int code) {
    int slot = Hash(key);
    while (KeyOf(slots_[std::size_t(slot)]) != FreeKey) slot = NextProbe(slot);
    slots_[std::size_t(slot)] = (key << 12) | (std::uint32_t(code) & 0xFFF);
}

int THashTable::Lookup(std::uint32_t key) const {
    for (int slot = Hash(key);; slot = NextProbe(slot)) {
        const std::uint32_t entry = slots_[std::size_t(slot)];
        if (KeyOf(entry) == FreeKey) return Absent;
        if (KeyOf(entry) == key) return int(entry & 0xFFF);
    }
}
