#include "hash_table.h"

#include <cstring>

void THashTable::Clear() { std::memset(slots_.data(), 0xFF, sizeof slots_); }
