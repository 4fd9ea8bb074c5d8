// The Wayland screen source on the sway rig: pictures through the real Screenshot portal
// land in the work bitmap pixel for pixel, in both pixel forms, with what lies off the output
// black; and with no portal on the session the delivery is the user's message, no picture.
#include "known_background.h"
#include "platform/wayland/wayland_screen_source.h"
#include "rig_support.h"
#include "unit/bitmap_helpers.h"

#include "imaging/halftone_palette.h"

#include <gtest/gtest.h>

#include <optional>

namespace wayland_rig {
namespace {

std::uint32_t Rgb24At(const TBitmap& bitmap, int x, int y) {
    const std::uint8_t* bgr = bitmap.ScanLine(y) + 3 * x;
    return std::uint32_t(bgr[2]) << 16 | std::uint32_t(bgr[1]) << 8 | bgr[0];
}

std::uint8_t HalftoneOf(std::uint32_t rgb) {
    return NearestHalftoneIndex(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb));
}

// The delivery, waited for with the event loop running; it must come after the request
// returned, and once.
PictureResult Request(WaylandScreenSource& source) {
    std::optional<PictureResult> result;
    int deliveries = 0;
    bool requestReturned = false;
    source.RequestPicture({}, [&](PictureResult delivered) {
        EXPECT_TRUE(requestReturned) << "delivered inside the request";
        ++deliveries;
        result = std::move(delivered);
    });
    requestReturned = true;
    PollUntil([&] { return result.has_value(); });
    EXPECT_EQ(deliveries, 1);
    return result ? std::move(*result) : PictureResult{nullptr, "no delivery"};
}

class WaylandScreenSourceTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(PollUntil([] { return !FirstDifference(GrimPicture(), kCompareArea); })) << "background not shown";
    }
    WaylandScreenSource source_;
};

TEST_F(WaylandScreenSourceTest, SaysWhatItCanDeliver) {
    const ScreenCapabilities can = source_.Capabilities();
    EXPECT_TRUE(can.wholeScreen);
    EXPECT_TRUE(can.frozenPicture);
    EXPECT_TRUE(can.activeWindow) << "sway tells the focused window";
    EXPECT_FALSE(can.pointer);
    EXPECT_EQ(source_.PointerPosition(), std::nullopt);
}

TEST_F(WaylandScreenSourceTest, CopiesTheScreenPixelForPixelIn24Bits) {
    const PictureResult result = Request(source_);
    ASSERT_TRUE(result.picture) << result.failure;
    EXPECT_EQ(result.picture->PrimarySize(), (ScreenSize{kOutputWidth, kOutputHeight}));
    const TRect area{kCompareArea.left(), kCompareArea.top(), kCompareArea.right() + 1, kCompareArea.bottom() + 1};
    TBitmap shot = MakeBitmap(area, TPixelFormat::Bits24);
    result.picture->CopyRect(area, shot);
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x)
            ASSERT_EQ(Rgb24At(shot, x, y), BackgroundAt(area.left + x, area.top + y)) << "at " << x << "," << y;
}

TEST_F(WaylandScreenSourceTest, CopiesIntoHalftoneIndicesWithWhatLiesOffTheOutputBlack) {
    const PictureResult result = Request(source_);
    ASSERT_TRUE(result.picture) << result.failure;
    // Hangs over the output's right edge by 16 pixels.
    const TRect area{kOutputWidth - 48, 100, kOutputWidth + 16, 140};
    TBitmap shot = MakeBitmap(area, TPixelFormat::Bits8);
    result.picture->CopyRect(area, shot);
    for (int y = 0; y < shot.Height(); ++y) {
        for (int x = 0; x < shot.Width(); ++x) {
            const int screenX = area.left + x;
            const std::uint8_t want = screenX < kOutputWidth ? HalftoneOf(BackgroundAt(screenX, area.top + y)) : 0;
            ASSERT_EQ(shot.ScanLine(y)[x], want) << "at " << screenX << "," << area.top + y;
        }
    }
}

// On a rig started with --no-portal.
TEST(NoPortal, TheDeliveryIsTheUsersMessageAndNoPicture) {
    WaylandScreenSource source;
    const PictureResult result = Request(source);
    EXPECT_EQ(result.picture, nullptr);
    EXPECT_EQ(result.failure, portal_messages::kNoPortal.toStdString());
}

}  // namespace
}  // namespace wayland_rig
