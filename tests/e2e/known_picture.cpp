#include "known_picture.h"

#include "x11/x11_test_support.h"

namespace e2e {

namespace {

std::uint32_t Noise(std::int32_t x, std::int32_t y) {
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h & 0xFFFFFFu;
}

std::uint32_t Ramps(std::int32_t x, std::int32_t y) {
    const std::uint32_t red = std::uint32_t(255 * (x - kPictureArea.left) / (kPictureArea.Width() - 1));
    const std::uint32_t green = std::uint32_t(255 * (y - kNoiseBottom) / (kPictureArea.bottom - kNoiseBottom - 1));
    const std::uint32_t blue = 255 - (red + green) / 2;
    return red << 16 | green << 8 | blue;
}

}  // namespace

std::uint32_t KnownPictureAt(std::int32_t x, std::int32_t y) { return y < kNoiseBottom ? Noise(x, y) : Ramps(x, y); }

void PutKnownPicture(TestDisplay& display) { display.PutPicture(kPictureArea, KnownPictureAt); }

}  // namespace e2e
