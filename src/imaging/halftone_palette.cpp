#include "halftone_palette.h"

#include "nearest_halftone.h"

#include <cmath>

namespace {

constexpr int kCubeFirst = 10;  // entries 10..225 are the 6 x 6 x 6 colour cube
constexpr int kCubeLast = 225;

Palette256 BuildPalette() {
    Palette256 p{};
    const PaletteEntry first[10] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                    {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                    {192, 220, 192}, {166, 202, 240}};
    for (int i = 0; i < 10; ++i) p[i] = first[i];
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p[kCubeFirst + 36 * r + 6 * g + b] = {std::uint8_t(51 * r), std::uint8_t(51 * g),
                                                      std::uint8_t(51 * b)};
    for (int k = 1; k <= 20; ++k) {
        auto v = static_cast<std::uint8_t>(std::lround(255.0 * k / 21.0));
        p[225 + k] = {v, v, v};
    }
    const PaletteEntry last[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                   {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                   {0, 255, 255},   {255, 255, 255}};
    for (int i = 0; i < 10; ++i) p[246 + i] = last[i];
    return p;
}

int Distance(const PaletteEntry& e, int r, int g, int b) {
    int dr = e.red - r, dg = e.green - g, db = e.blue - b;
    return dr * dr + dg * dg + db * db;
}

// The cube's levels are 51 apart, so its nearest entry is found channel by channel.
int NearestCubeLevel(int v) { return (v + 25) / 51; }

}  // namespace

const Palette256& HalftonePalette() {
    static const Palette256 palette = BuildPalette();
    return palette;
}

std::uint8_t ComputeNearestHalftoneIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const Palette256& p = HalftonePalette();
    // Best of the cube (no ties inside it: its levels' midpoints are never whole numbers),
    // then every entry outside the cube, keeping the lowest index on a tie.
    int best = kCubeFirst + 36 * NearestCubeLevel(red) + 6 * NearestCubeLevel(green) + NearestCubeLevel(blue);
    int bestDistance = Distance(p[best], red, green, blue);
    for (int i = 0; i < 256; ++i) {
        if (i == kCubeFirst) i = kCubeLast + 1;
        int d = Distance(p[i], red, green, blue);
        if (d < bestDistance || (d == bestDistance && i < best)) {
            best = i;
            bestDistance = d;
        }
    }
    return static_cast<std::uint8_t>(best);
}

std::uint8_t NearestHalftoneIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return NearestHalftoneTable::Get().Nearest(red, green, blue);
}
