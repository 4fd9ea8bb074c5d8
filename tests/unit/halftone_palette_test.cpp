#include "imaging/halftone_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

TEST(HalftonePalette, FixedEntries) {
    const Palette256& p = HalftonePalette();
    EXPECT_EQ(p[0], (PaletteEntry{0, 0, 0}));
    EXPECT_EQ(p[9], (PaletteEntry{166, 202, 240}));
    EXPECT_EQ(p[10], (PaletteEntry{0, 0, 0}));
    EXPECT_EQ(p[10 + 36 * 1 + 6 * 2 + 3], (PaletteEntry{51, 102, 153}));
    EXPECT_EQ(p[225], (PaletteEntry{255, 255, 255}));
    EXPECT_EQ(p[226], (PaletteEntry{12, 12, 12}));
    EXPECT_EQ(p[236], (PaletteEntry{134, 134, 134}));
    EXPECT_EQ(p[245], (PaletteEntry{243, 243, 243}));
    EXPECT_EQ(p[246], (PaletteEntry{255, 251, 240}));
    EXPECT_EQ(p[255], (PaletteEntry{255, 255, 255}));
}

TEST(HalftonePalette, DuplicatesResolveToTheLowestIndex) {
    EXPECT_EQ(NearestHalftoneIndex(0, 0, 0), 0);
    EXPECT_EQ(NearestHalftoneIndex(255, 255, 255), 225);
    EXPECT_EQ(NearestHalftoneIndex(128, 128, 128), 248);
}

// Every one of the 2^24 colours against a plain search of all 256 entries. The search
// minimises distance * 256 + index, which is the rule "smallest distance, then lowest index".
TEST(HalftonePalette, NearestColourIsExactForEveryColour) {
    const Palette256& p = HalftonePalette();
    std::vector<std::array<std::int32_t, 256>> blueTerm(256);
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 256; ++i) blueTerm[b][i] = (p[i].blue - b) * (p[i].blue - b) * 256 + i;
    std::array<std::int32_t, 256> redGreenTerm;
    int mismatches = 0;
    for (int r = 0; r < 256; ++r) {
        for (int g = 0; g < 256; ++g) {
            for (int i = 0; i < 256; ++i)
                redGreenTerm[i] = ((p[i].red - r) * (p[i].red - r) + (p[i].green - g) * (p[i].green - g)) * 256;
            for (int b = 0; b < 256; ++b) {
                std::int32_t best = INT32_MAX;
                for (int i = 0; i < 256; ++i) best = std::min(best, redGreenTerm[i] + blueTerm[b][i]);
                if (NearestHalftoneIndex(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)) != (best & 255) &&
                    ++mismatches < 5)
                    ADD_FAILURE() << "colour " << r << "," << g << "," << b << " expected " << (best & 255);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}
