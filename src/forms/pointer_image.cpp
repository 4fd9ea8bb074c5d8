#include "pointer_image.h"

#include <array>
#include <cstdint>

namespace {

// 'o' white outline, 'x' black body, '.' transparent.
constexpr const char* kArrow[19] = {
    "o..........", "oo.........", "oxo........", "oxxo.......", "oxxxo......", "oxxxxo.....", "oxxxxxo....",
    "oxxxxxxo...", "oxxxxxxxo..", "oxxxxxxxxo.", "oxxxxxxxxxo", "oxxxxxxoooo", "oxxxoxxo...", "oxxo.oxxo..",
    "oxo..oxxo..", "oo....oxxo.", "o.....oxxo.", ".......oxxo", ".......ooo.",
};

struct PointerPicture {
    std::array<std::uint8_t, kPointerCell * kPointerCell * 4> pixels{};
    std::array<std::uint8_t, kPointerCell * kPointerCell> mask{};
    MaskedImage image;

    PointerPicture() {
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 11; ++x) {
                const char c = kArrow[y][x];
                if (c == '.') continue;
                const int i = y * kPointerCell + x;
                mask[i] = 1;
                const std::uint8_t v = c == 'o' ? 255 : 0;
                pixels[4 * i] = pixels[4 * i + 1] = pixels[4 * i + 2] = v;
            }
        image = {kPointerCell, kPointerCell, pixels.data(), mask.data()};
    }
};

}  // namespace

const MaskedImage& PointerImage() {
    static const PointerPicture picture;
    return picture.image;
}
