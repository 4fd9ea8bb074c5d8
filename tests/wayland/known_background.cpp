#include "known_background.h"

namespace wayland_rig {

namespace {

std::uint32_t Noise(int x, int y) {
    std::uint32_t h = std::uint32_t(x) * 2654435761u ^ std::uint32_t(y) * 40503u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return h & 0xFFFFFFu;
}

std::uint32_t Ramps(int x, int y) {
    const std::uint32_t red = std::uint32_t(255 * x / (kOutputWidth - 1));
    const std::uint32_t green = std::uint32_t(255 * (y - kNoiseBottom) / (kOutputHeight - kNoiseBottom - 1));
    const std::uint32_t blue = 255 - (red + green) / 2;
    return red << 16 | green << 8 | blue;
}

}  // namespace

std::uint32_t BackgroundAt(int x, int y) { return y < kNoiseBottom ? Noise(x, y) : Ramps(x, y); }

QImage KnownBackground() {
    QImage picture(kOutputWidth, kOutputHeight, QImage::Format_RGB32);
    for (int y = 0; y < kOutputHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < kOutputWidth; ++x) row[x] = 0xFF000000u | BackgroundAt(x, y);
    }
    return picture;
}

}  // namespace wayland_rig
