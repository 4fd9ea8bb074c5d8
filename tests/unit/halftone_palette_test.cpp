#include "imaging/halftone_palette.h"
#include "imaging/nearest_halftone.h"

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

// Every vector kernel this processor runs (and the plain loop) gives the table's answer for
// every colour, in rows that sweep every cell both ways (a block of pixels may take the
// answer of the cell before it), and in rows of runs of one colour, two greys in turns (ink
// and face) and near-greys of listed cells.
TEST(HalftonePalette, EveryKernelMapsEveryColourAsTheTable) {
    const NearestHalftoneTable& table = NearestHalftoneTable::Get();
    constexpr std::size_t kRow = 65536 + 3;  // not a multiple of any vector width
    std::vector<std::uint8_t> bgrx(4 * kRow), indices(kRow);
    const auto put = [&bgrx](std::size_t i, int r, int g, int b) {
        bgrx[4 * i] = std::uint8_t(b), bgrx[4 * i + 1] = std::uint8_t(g), bgrx[4 * i + 2] = std::uint8_t(r);
        bgrx[4 * i + 3] = std::uint8_t(i);  // the unused byte must not count
    };
    std::uint32_t seed = 7;
    const auto random = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    // Two rows per red value: every green and blue, blue rising or falling, then a grey tail.
    const auto fillRow = [&](int r, bool falling) {
        for (std::size_t i = 0; i < 65536; ++i) put(i, r, int(i >> 8), falling ? 255 - int(i & 255) : int(i & 255));
        for (std::size_t i = 65536; i < kRow; ++i) put(i, r, r, r);
    };
    std::vector<std::uint8_t> mixed(4 * 4096);
    for (std::size_t i = 0; i < 4096; ++i) {
        const int v = int(random() >> 24), kind = int(i / 512) % 4;
        const int grey = kind == 0 ? v : kind == 1 ? (i % 2 ? 20 : 240) : kind == 2 ? 77 : v;
        const int tilt = kind == 3 ? int(random() >> 30) : 0;
        mixed[4 * i] = std::uint8_t(std::clamp(grey + tilt - 1, 0, 255));
        mixed[4 * i + 1] = std::uint8_t(grey);
        mixed[4 * i + 2] = std::uint8_t(std::clamp(grey - tilt, 0, 255));
        mixed[4 * i + 3] = 0xFF;
    }
    std::vector<std::uint8_t> mixedIndices(4096);
    for (HalftoneKernel kernel : NearestHalftoneTable::SupportedKernels()) {
        int mismatches = 0;
        for (int r = 0; r < 256; ++r)
            for (bool falling : {false, true}) {
                fillRow(r, falling);
                // Blocks of pixels start at every offset in turn, so that a block may end on
                // any value next to a box's bound.
                const std::size_t skip = std::size_t(r) % 16;
                table.MapScreenPixels(bgrx.data() + 4 * skip, indices.data(), kRow - skip, kernel);
                for (std::size_t i = skip; i < kRow; ++i)
                    if (indices[i - skip] != table.Nearest(bgrx[4 * i + 2], bgrx[4 * i + 1], bgrx[4 * i]) && ++mismatches < 5)
                        ADD_FAILURE() << "kernel " << int(kernel) << " pixel " << i << " of red " << r
                                      << (falling ? ", blue falling" : "");
            }
        for (std::size_t offset : {0, 1, 5}) {
            table.MapScreenPixels(mixed.data() + 4 * offset, mixedIndices.data(), 4096 - offset, kernel);
            for (std::size_t i = 0; i + offset < 4096; ++i) {
                const std::uint8_t* p = &mixed[4 * (i + offset)];
                if (mixedIndices[i] != table.Nearest(p[2], p[1], p[0]) && ++mismatches < 5)
                    ADD_FAILURE() << "kernel " << int(kernel) << " mixed pixel " << i + offset;
            }
        }
        EXPECT_EQ(mismatches, 0) << "kernel " << int(kernel);
    }
}
