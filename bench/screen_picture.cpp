#include "screen_picture.h"

#include "imaging/screen_copy.h"

#include <algorithm>
#include <cmath>

namespace {

struct Painter {
    ScreenPicture& pic;
    void Put(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        if (x < 0 || y < 0 || x >= pic.width || y >= pic.height) return;
        std::uint8_t* p = &pic.bgrx[(std::size_t(y) * pic.width + x) * 4];
        p[0] = b, p[1] = g, p[2] = r, p[3] = 0;
    }
    void Fill(int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Put(x, y, r, g, b);
    }
};

std::uint32_t NextRandom(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

}  // namespace

namespace {

// Rows of glyph-like strokes of one colour inside a rectangle.
void PaintText(Painter& p, std::uint32_t& seed, int x0, int y0, int x1, int y1, std::uint8_t ink) {
    for (int line = 0; y0 + line * 18 < y1 - 11; ++line) {
        int x = x0;
        const int y = y0 + line * 18;
        while (x < x1 - 10) {
            const int glyph = 4 + int(NextRandom(seed) % 5);
            for (int gx = 0; gx < glyph; ++gx)
                for (int gy = 0; gy < 11; ++gy)
                    if (NextRandom(seed) % 3 == 0) p.Put(x + gx, y + gy, ink, ink, ink);
            x += glyph + 2 + (NextRandom(seed) % 7 == 0 ? 6 : 0);
        }
    }
}

// A window: a face, a title bar that fades along its length, text on the face.
void PaintTextWindow(Painter& p, std::uint32_t& seed, int x0, int y0, int x1, int y1) {
    p.Fill(x0, y0, x1, y1, 246, 245, 244);
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y0 + 28; ++y) p.Put(x, y, 40, std::uint8_t(70 + (x - x0) * 150 / (x1 - x0)), 210);
    PaintText(p, seed, x0 + 14, y0 + 40, x1 - 14, y1 - 8, 25);
}

ScreenPicture MakeBusyScreenPicture(int width, int height) {
    ScreenPicture pic{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    Painter p{pic};
    std::uint32_t seed = 88172645u;
    // Wallpaper: three gradients crossing, so colours change at every pixel.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.Put(x, y, std::uint8_t(x * 255 / width), std::uint8_t(y * 255 / height),
                  std::uint8_t((x + y) * 255 / (width + height)));
    // A photo with fine detail: every pixel a random colour.
    const int nx0 = width / 2, ny0 = height / 10, nx1 = width * 15 / 16, ny1 = height / 2;
    for (int y = ny0; y < ny1; ++y)
        for (int x = nx0; x < nx1; ++x) {
            const std::uint32_t c = NextRandom(seed);
            p.Put(x, y, std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16));
        }
    PaintTextWindow(p, seed, width / 20, height / 12, width * 9 / 20, height * 7 / 10);
    PaintTextWindow(p, seed, width * 3 / 10, height * 11 / 20, width * 3 / 4, height * 19 / 20);
    p.Fill(0, height - height / 27, width, height, 40, 40, 48);  // task bar
    return pic;
}

ScreenPicture MakeDesktopScreenPicture(int width, int height) {
    ScreenPicture pic{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    Painter p{pic};
    std::uint32_t seed = 2463534242u;
    p.Fill(0, 0, width, height, 58, 110, 165);                     // desktop background
    p.Fill(0, height - height / 27, width, height, 40, 40, 48);    // task bar
    const int winW = width * 5 / 8, winH = height * 3 / 4;
    const int wx = width / 16, wy = height / 18;
    p.Fill(wx, wy, wx + winW, wy + winH, 240, 240, 240);           // window face
    for (int x = wx; x < wx + winW; ++x)                            // title bar gradient
        for (int y = wy; y < wy + 28; ++y) p.Put(x, y, 30, std::uint8_t(60 + (x - wx) * 120 / winW), 200);
    PaintText(p, seed, wx + 20, wy + 50, wx + winW - 30, wy + winH - 9, 20);  // text on the window face
    // Photo: smooth colour fields with grain, in a second window.
    const int px0 = wx + winW + width / 32, py0 = height / 8;
    const int px1 = width - width / 32, py1 = height * 3 / 4;
    for (int y = py0; y < py1; ++y)
        for (int x = px0; x < px1; ++x) {
            const double u = double(x - px0) / (px1 - px0), v = double(y - py0) / (py1 - py0);
            const int grain = int(NextRandom(seed) % 9) - 4;
            const double r = 128 + 100 * std::sin(6.0 * u + 2.0 * v) + grain;
            const double g = 120 + 90 * std::sin(4.0 * v + 1.0) * std::cos(3.0 * u) + grain;
            const double b = 100 + 80 * std::cos(5.0 * u * v + 0.5) + grain;
            p.Put(x, y, std::uint8_t(std::clamp(r, 0.0, 255.0)), std::uint8_t(std::clamp(g, 0.0, 255.0)),
                  std::uint8_t(std::clamp(b, 0.0, 255.0)));
        }
    return pic;
}

}  // namespace

ScreenPicture MakeScreenPicture(int width, int height, ScreenKind kind) {
    return kind == ScreenKind::Busy ? MakeBusyScreenPicture(width, height) : MakeDesktopScreenPicture(width, height);
}

TBitmap ScreenShot(int width, int height, ScreenKind kind, TPixelFormat format) {
    const ScreenPicture picture = MakeScreenPicture(width, height, kind);
    TBitmap b;
    b.SetWidth(width);
    b.SetHeight(height);
    b.SetPixelFormat(format);
    CopyScreenToBitmap(b, {0, 0, width, height}, {picture.bgrx.data(), picture.Stride(), {0, 0, width, height}});
    return b;
}
