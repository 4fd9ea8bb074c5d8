#include "hash_table.h"

#include <cstring>

void THashTable::Clear() { std::memset(slots_.data(), 0xFF, sizeof slots_); }

const THashTable::PrefixHashTable& THashTable::PrefixHashes() {
    static constexpr PrefixHashTable table = [] {
        PrefixHashTable t{};
        for (int prefix = 0; prefix < Codes; ++prefix)
            t[std::size_t(prefix)] = std::uint16_t((((prefix << 8) ^ (prefix << 4)) & ~0xFF) % Size);
        return t;
    }();
    return table;
}
