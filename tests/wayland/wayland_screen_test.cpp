// The Wayland screen on the sway rig: copies through the real Screenshot portal land in the
// work bitmap pixel for pixel, in both pixel forms, with what lies off the output black; and
// with no portal on the session a copy fails with the user's message and changes nothing.
#include "known_background.h"
#include "platform/wayland/wayland_screen.h"
#include "rig_support.h"
#include "unit/bitmap_helpers.h"

#include "imaging/halftone_palette.h"

#include <gtest/gtest.h>

#include <cstring>

namespace wayland_rig {
namespace {

std::uint32_t Rgb24At(const TBitmap& bitmap, int x, int y) {
    const std::uint8_t* bgr = bitmap.ScanLine(y) + 3 * x;
    return std::uint32_t(bgr[2]) << 16 | std::uint32_t(bgr[1]) << 8 | bgr[0];
}

std::uint8_t HalftoneOf(std::uint32_t rgb) {
    return NearestHalftoneIndex(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb));
}

class WaylandScreenTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(PollUntil([] { return !FirstDifference(GrimPicture(), kCompareArea); })) << "background not shown";
    }
    WaylandScreen screen_;
};

TEST_F(WaylandScreenTest, ThePrimaryOutputsSizeInPhysicalPixels) {
    EXPECT_EQ(screen_.PrimaryScreenSize(), (ScreenSize{kOutputWidth, kOutputHeight}));
}

TEST_F(WaylandScreenTest, CopiesTheScreenPixelForPixelIn24Bits) {
    const TRect area{kCompareArea.left(), kCompareArea.top(), kCompareArea.right() + 1, kCompareArea.bottom() + 1};
    TBitmap shot = MakeBitmap(area, TPixelFormat::Bits24);
    screen_.CopyRect(area, shot);
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x)
            ASSERT_EQ(Rgb24At(shot, x, y), BackgroundAt(area.left + x, area.top + y)) << "at " << x << "," << y;
}

TEST_F(WaylandScreenTest, CopiesIntoHalftoneIndicesWithWhatLiesOffTheOutputBlack) {
    // Hangs over the output's right edge by 16 pixels.
    const TRect area{kOutputWidth - 48, 100, kOutputWidth + 16, 140};
    TBitmap shot = MakeBitmap(area, TPixelFormat::Bits8);
    screen_.CopyRect(area, shot);
    for (int y = 0; y < shot.Height(); ++y) {
        for (int x = 0; x < shot.Width(); ++x) {
            const int screenX = area.left + x;
            const std::uint8_t want = screenX < kOutputWidth ? HalftoneOf(BackgroundAt(screenX, area.top + y)) : 0;
            ASSERT_EQ(shot.ScanLine(y)[x], want) << "at " << screenX << "," << area.top + y;
        }
    }
}

// On a rig started with --no-portal.
TEST(NoPortal, ACopyFailsWithTheUsersMessageAndLeavesTheBitmap) {
    WaylandScreen screen;
    TBitmap shot = MakeBitmap(8, 4, TPixelFormat::Bits24);
    std::memset(shot.ScanLine(0), 0x5A, shot.Stride());
    try {
        screen.CopyRect({0, 0, 8, 4}, shot);
        FAIL() << "a copy without a portal succeeded";
    } catch (const ScreenReadError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), portal_messages::kNoPortal);
    }
    EXPECT_EQ(shot.ScanLine(0)[5], 0x5A) << "the bitmap was changed";
}

}  // namespace
}  // namespace wayland_rig
