/*
 * Converts pixels whose channels lie under given bit masks into blue, green, red and zero bytes.
 * For checks the layout once and builds a look-up table per channel, so ToDevice needs only a
 * shift, a mask and a table read for each channel. Read settles the byte order first by joining a
 * pixel's bytes into one number, to which the masks then apply.
 */
#include "masked_pixels.h"

#include <bit>

namespace {

std::uint32_t PixelMask(std::uint8_t bitsPerPixel) {
    // A 32-bit shift of a 32-bit value is undefined, so the full mask is a case of its own.
    return bitsPerPixel >= 32 ? 0xFFFFFFFFu : (1u << bitsPerPixel) - 1;
}

// One run of set bits, at most 16 of them.
bool IsChannelMask(std::uint32_t mask) {
    // An empty mask has 32 trailing zeros, and the shift below would be undefined.
    if (mask == 0) return false;
    const std::uint32_t run = mask >> std::countr_zero(mask);
    // Adding 1 to an unbroken run carries past all its bits: 0b111 & 0b1000 is 0, but 0b101 &
    // 0b110 is not. The 16-bit limit keeps a channel's table to 65536 entries.
    return (run & (run + 1)) == 0 && std::popcount(run) <= 16;
}

// A channel value as 8 bits: its bits repeated until they fill 8 (5 bits abcde become
// abcdeabc), or its top 8 bits when it has more. 0 stays 0 and the largest value becomes 255,
// as the server's own colour table says (and the toolkit's conversions do).
std::uint8_t To8Bits(std::uint32_t value, unsigned bits) {
    if (bits >= 8) return std::uint8_t(value >> (bits - 8));
    std::uint32_t repeated = 0;
    unsigned filled = 0;
    // For 5 bits, 22 (10110) becomes 726 (1011010110) after two rounds; dropping the 2 surplus
    // bits leaves 181 (10110101).
    for (; filled < 8; filled += bits) repeated = repeated << bits | value;
    return std::uint8_t(repeated >> (filled - 8));
}

}  // namespace

bool MaskedPixelLayout::IsDeviceLayout() const {
    return bitsPerPixel == 32 && redMask == 0xFF0000 && greenMask == 0x00FF00 && blueMask == 0x0000FF &&
           !mostSignificantByteFirst;
}

std::optional<MaskedPixelReader> MaskedPixelReader::For(const MaskedPixelLayout& layout) {
    const std::uint8_t bits = layout.bitsPerPixel;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
    const std::uint32_t masks[3] = {layout.redMask, layout.greenMask, layout.blueMask};
    std::uint32_t seen = 0;
    for (std::uint32_t mask : masks) {
        if (!IsChannelMask(mask) || (mask & ~PixelMask(bits)) || (mask & seen)) return std::nullopt;
        seen |= mask;
    }

    MaskedPixelReader reader;
    reader.bytesPerPixel_ = bits / 8;
    reader.mostSignificantByteFirst_ = layout.mostSignificantByteFirst;
    for (int i = 0; i < 3; ++i) {
        Channel& channel = reader.channels_[std::size_t(i)];
        channel.shift = unsigned(std::countr_zero(masks[i]));
        channel.mask = masks[i] >> channel.shift;
        // One entry for each value from 0 to the shifted mask, so a masked value is always a valid
        // index.
        channel.to8.resize(std::size_t(channel.mask) + 1);
        for (std::uint32_t v = 0; v <= channel.mask; ++v) channel.to8[v] = To8Bits(v, unsigned(std::popcount(channel.mask)));
    }
    return reader;
}

std::uint32_t MaskedPixelReader::Read(const std::uint8_t* pixel) const {
    // Bytes 0x12, 0x34 give 0x1234 with the most significant first, otherwise 0x3412.
    std::uint32_t value = 0;
    if (mostSignificantByteFirst_)
        for (std::size_t b = 0; b < bytesPerPixel_; ++b) value = value << 8 | pixel[b];
    else
        for (std::size_t b = bytesPerPixel_; b-- > 0;) value = value << 8 | pixel[b];
    return value;
}

void MaskedPixelReader::ToDevice(const std::uint8_t* source, std::uint8_t* target, std::size_t count) const {
    const Channel& red = channels_[0];
    const Channel& green = channels_[1];
    const Channel& blue = channels_[2];
    for (std::size_t i = 0; i < count; ++i, source += bytesPerPixel_, target += 4) {
        const std::uint32_t value = Read(source);
        target[0] = blue.to8[value >> blue.shift & blue.mask];
        target[1] = green.to8[value >> green.shift & green.mask];
        target[2] = red.to8[value >> red.shift & red.mask];
        target[3] = 0;
    }
}
