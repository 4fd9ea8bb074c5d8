// The one fixed 256-colour palette of every 8-bit picture, and the exact nearest-colour
// match into it (smallest squared RGB distance, ties to the lowest index).
#pragma once

#include <array>
#include <cstdint>

struct PaletteEntry {
    std::uint8_t red, green, blue;
    bool operator==(const PaletteEntry&) const = default;
};

using Palette256 = std::array<PaletteEntry, 256>;

const Palette256& HalftonePalette();

// The index of the palette entry nearest to (red, green, blue). Exact for every colour;
// answers from a small table made once (nearest_halftone.h).
std::uint8_t NearestHalftoneIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// The same answer worked out directly, without the table (for checks).
std::uint8_t ComputeNearestHalftoneIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
