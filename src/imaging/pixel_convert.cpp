#include "pixel_convert.h"

#include "nearest_halftone.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

Rgb ReadPixel(const std::uint8_t* src, TPixelFormat from, std::size_t i) {
    switch (from) {
    case TPixelFormat::Bits8: {
        const PaletteEntry& e = HalftonePalette()[src[i]];
        return {e.red, e.green, e.blue};
    }
    case TPixelFormat::Bits24:
        return {src[3 * i + 2], src[3 * i + 1], src[3 * i]};
    case TPixelFormat::Device:
        break;
    }
    return {src[4 * i + 2], src[4 * i + 1], src[4 * i]};
}

void WritePixel(std::uint8_t* dst, TPixelFormat to, std::size_t i, Rgb c) {
    switch (to) {
    case TPixelFormat::Bits8:
        dst[i] = NearestHalftoneIndex(c.r, c.g, c.b);
        return;
    case TPixelFormat::Bits24:
        dst[3 * i] = c.b;
        dst[3 * i + 1] = c.g;
        dst[3 * i + 2] = c.r;
        return;
    case TPixelFormat::Device:
        break;
    }
    dst[4 * i] = c.b;
    dst[4 * i + 1] = c.g;
    dst[4 * i + 2] = c.r;
    dst[4 * i + 3] = 0;
}

// The screen's B, G, R, X pixels to B, G, R bytes: the hot path of every true-colour shot.
// A plain loop for processors without SSSE3 (and for the last few pixels of a row).
void DeviceTo24Portable(const std::uint8_t* src, std::uint8_t* dst, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        src += 4;
        dst += 3;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen pixels at a time: each 16-byte load of four pixels is packed into 12 bytes by one
// byte shuffle, and four of those are stitched into three 16-byte stores.
__attribute__((target("ssse3"))) void DeviceTo24Ssse3(const std::uint8_t* src, std::uint8_t* dst,
                                                     std::size_t count) {
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16, src += 64, dst += 48) {
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), pack);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16)), pack);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32)), pack);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 48)), pack);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 32), _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    DeviceTo24Portable(src, dst, count - i);
}

using DeviceTo24Function = void (*)(const std::uint8_t*, std::uint8_t*, std::size_t);

DeviceTo24Function ChooseDeviceTo24() {
    return __builtin_cpu_supports("ssse3") ? DeviceTo24Ssse3 : DeviceTo24Portable;
}

void DeviceTo24(const std::uint8_t* src, std::uint8_t* dst, std::size_t count) {
    static const DeviceTo24Function convert = ChooseDeviceTo24();
    convert(src, dst, count);
}
#else
void DeviceTo24(const std::uint8_t* src, std::uint8_t* dst, std::size_t count) { DeviceTo24Portable(src, dst, count); }
#endif

// An 8-bit picture's indices to B, G, R bytes: the preview of every 8-bit shot reads all of
// its pixels this way, so the palette is looked up once, not per pixel.
void EightBitTo24(const std::uint8_t* src, std::uint8_t* dst, std::size_t count) {
    const Palette256& palette = HalftonePalette();
    for (std::size_t i = 0; i < count; ++i, dst += 3) {
        const PaletteEntry& e = palette[src[i]];
        dst[0] = e.blue;
        dst[1] = e.green;
        dst[2] = e.red;
    }
}

}  // namespace

void ConvertPixels(const std::uint8_t* src, TPixelFormat from, std::uint8_t* dst, TPixelFormat to,
                   std::size_t count) {
    if (from == to) {
        std::memcpy(dst, src, count * (TBitmap::BitsPerPixel(to) / 8));
        return;
    }
    if (from == TPixelFormat::Device && to == TPixelFormat::Bits24) return DeviceTo24(src, dst, count);
    if (from == TPixelFormat::Device && to == TPixelFormat::Bits8) return NearestHalftoneTable::Get().MapScreenPixels(src, dst, count);
    if (from == TPixelFormat::Bits8 && to == TPixelFormat::Bits24) return EightBitTo24(src, dst, count);
    for (std::size_t i = 0; i < count; ++i) WritePixel(dst, to, i, ReadPixel(src, from, i));
}

void FillPixels(std::uint8_t* dst, TPixelFormat to, std::size_t count, std::uint8_t red, std::uint8_t green,
                std::uint8_t blue) {
    if (count == 0) return;
    WritePixel(dst, to, 0, {red, green, blue});
    const std::size_t bytes = TBitmap::BitsPerPixel(to) / 8;
    for (std::size_t i = 1; i < count; ++i) std::memcpy(dst + i * bytes, dst, bytes);
}
