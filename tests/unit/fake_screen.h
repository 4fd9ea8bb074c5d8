// A screen source for unit tests: a known picture, a pointer position and an active window
// that the test sets; waits are only counted. Pictures are delivered at once, or held until
// the test delivers them (a desktop that answers later), or refused with a message.
#pragma once

#include "imaging/screen_copy.h"
#include "platform/screen_source.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FakeScreen : public IScreenSource {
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

    // The screen's pixels copied as a delivered picture copies them.
    void CopyRect(const TRect& source, TBitmap& target) {
        ++copies;
        CopyScreenToBitmap(target, source, {pixels_.data(), std::size_t(width_) * 4, {0, 0, width_, height_}});
    }

    // A picture of the screen as it is, with the pointer and the active window.
    std::unique_ptr<IScreenPicture> Picture(const PictureRequest& request = {}) {
        auto picture = std::make_unique<Shot>(*this);
        if (request.pointer) {
            ++cursorReads;
            picture->pointer = cursor;
        }
        if (request.activeWindow) picture->activeWindow = activeWindow;
        return picture;
    }

    ScreenCapabilities Capabilities() const override { return {true, true, true, true}; }
    void RequestPicture(const PictureRequest& request, PictureDelivery deliver) override {
        ++requests;
        if (failure) {
            deliver({nullptr, *failure});
        } else if (deliverLater) {
            pending_.push_back({request, std::move(deliver)});
        } else {
            deliver({Picture(request), {}});
        }
    }
    std::optional<TPoint> PointerPosition() override { return cursor; }
    void Sleep(int milliseconds) override { sleeps.push_back(milliseconds); }
    void PrepareUnattendedPictures(const UnattendedPictures& wanted) override { prepared.push_back(wanted); }
    void SetUnattendedShotsExpected(bool expected) override { expectedCalls.push_back(expected); }

    // Delivers the oldest held request; false when none is held.
    bool DeliverPending() {
        if (pending_.empty()) return false;
        Pending next = std::move(pending_.front());
        pending_.erase(pending_.begin());
        next.deliver({Picture(next.request), {}});
        return true;
    }

    TPoint cursor;
    std::optional<TRect> activeWindow;
    std::optional<std::string> failure;  // every request fails with this message
    bool deliverLater = false;           // requests wait for DeliverPending()
    std::vector<int> sleeps;
    std::vector<UnattendedPictures> prepared;  // each time the desktop's grant might be asked for
    std::vector<bool> expectedCalls;           // each word on whether unattended shots are to come
    int cursorReads = 0;
    int copies = 0;
    int requests = 0;

private:
    class Shot : public IScreenPicture {
    public:
        explicit Shot(FakeScreen& screen) : screen_(screen) {}
        ScreenSize PrimarySize() const override { return {screen_.width_, screen_.height_}; }
        void CopyRect(const TRect& source, TBitmap& target) const override { screen_.CopyRect(source, target); }
        std::optional<TPoint> Pointer() const override { return pointer; }
        std::optional<TRect> ActiveWindow() const override { return activeWindow; }

        std::optional<TPoint> pointer;
        std::optional<TRect> activeWindow;

    private:
        FakeScreen& screen_;
    };
    struct Pending {
        PictureRequest request;
        PictureDelivery deliver;
    };

    std::int32_t width_, height_;
    std::vector<std::uint8_t> pixels_;
    std::vector<Pending> pending_;
};
