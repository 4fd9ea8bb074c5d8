// A screen for unit tests: a known picture, a pointer position and a foreground window
// that the test sets; waits are only counted.
#pragma once

#include "platform/screen_access.h"
#include "imaging/screen_copy.h"

#include <cstdint>
#include <map>
#include <vector>

class FakeScreen : public IScreenAccess {
public:
    FakeScreen(std::int32_t width, std::int32_t height) : width_(width), height_(height) {
        pixels_.resize(std::size_t(width) * std::size_t(height) * 4);
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) SetPixel(x, y, PatternColour(x, y));
    }

    // A picture in which neighbouring pixels differ, so misplaced copies show.
    static std::uint32_t PatternColour(std::int32_t x, std::int32_t y) {
        return (std::uint32_t(x * 7 + y * 13) & 0xFF) << 16 | (std::uint32_t(x * 3) & 0xFF) << 8 |
               (std::uint32_t(y * 5 + 17) & 0xFF);
    }

    // colour is 0xRRGGBB.
    void SetPixel(std::int32_t x, std::int32_t y, std::uint32_t colour) {
        std::uint8_t* p = &pixels_[(std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4];
        p[0] = std::uint8_t(colour);
        p[1] = std::uint8_t(colour >> 8);
        p[2] = std::uint8_t(colour >> 16);
        p[3] = 0xFF;
    }
    std::uint32_t Pixel(std::int32_t x, std::int32_t y) const {
        const std::uint8_t* p = &pixels_[(std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4];
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }

    ScreenSize PrimaryScreenSize() override { return {width_, height_}; }
    void CopyRect(const TRect& source, TBitmap& target) override {
        ++copies;
        CopyScreenToBitmap(target, source, {pixels_.data(), std::size_t(width_) * 4, {0, 0, width_, height_}});
    }
    TPoint CursorPos() override {
        ++cursorReads;
        return cursor;
    }
    std::optional<WindowHandle> ForegroundWindow() override { return foreground; }
    TRect WindowRect(WindowHandle window) override {
        auto it = windowRects.find(window);
        return it == windowRects.end() ? TRect{} : it->second;
    }
    void Sleep(int milliseconds) override { sleeps.push_back(milliseconds); }

    TPoint cursor;
    std::optional<WindowHandle> foreground;
    std::map<WindowHandle, TRect> windowRects;
    std::vector<int> sleeps;
    int cursorReads = 0;
    int copies = 0;

private:
    std::int32_t width_, height_;
    std::vector<std::uint8_t> pixels_;
};
