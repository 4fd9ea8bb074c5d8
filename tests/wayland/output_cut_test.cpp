#include "platform/wayland/output/output_cut.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct CutCase {
    const char* name;
    OutputLayout layout;
    QSize picture;
    std::optional<QRect> expected;
};

class PrimaryOutputInPictureTest : public testing::TestWithParam<CutCase> {};

TEST_P(PrimaryOutputInPictureTest, FindsThePrimaryOutputInPhysicalPixels) {
    const CutCase& c = GetParam();
    EXPECT_EQ(PrimaryOutputInPicture(c.layout, c.picture), c.expected);
}

const QRect kLeft(0, 0, 1920, 1080);
const QRect kRight(1920, 0, 1280, 1024);

INSTANTIATE_TEST_SUITE_P(
    Layouts, PrimaryOutputInPictureTest,
    testing::Values(
        CutCase{"OneOutput", {{kLeft}, kLeft}, {1920, 1080}, QRect(0, 0, 1920, 1080)},
        CutCase{"PrimaryLeftOfAnother", {{kLeft, kRight}, kLeft}, {3200, 1080}, QRect(0, 0, 1920, 1080)},
        CutCase{"PrimaryRightOfAnother", {{kLeft, kRight}, kRight}, {3200, 1080}, QRect(1920, 0, 1280, 1024)},
        // The layout need not start at 0,0: outputs left of or above the origin.
        CutCase{"LayoutWithNegativeOrigin",
                {{QRect(-1280, -200, 1280, 1024), kLeft}, kLeft},
                {3200, 1280},
                QRect(1280, 200, 1920, 1080)},
        CutCase{"StackedVertically", {{kLeft, QRect(0, 1080, 1920, 1080)}, QRect(0, 1080, 1920, 1080)}, {1920, 2160},
                QRect(0, 1080, 1920, 1080)},
        // A HiDPI layout: logical 1920x1080 drawn at scale 2.
        CutCase{"ScaleTwo", {{kLeft, kRight}, kRight}, {6400, 2160}, QRect(3840, 0, 2560, 2048)},
        // A picture that is not of this layout: wrong aspect, or pixels that do not fall whole.
        CutCase{"OtherAspect", {{kLeft}, kLeft}, {1920, 1200}, std::nullopt},
        CutCase{"NoWholePixels", {{QRect(0, 0, 3, 3), QRect(3, 0, 1, 3)}, QRect(3, 0, 1, 3)}, {6, 4},
                std::nullopt},
        CutCase{"EmptyPicture", {{kLeft}, kLeft}, {0, 0}, std::nullopt}),
    [](const testing::TestParamInfo<CutCase>& info) { return info.param.name; });

TEST(CutOutPrimaryOutput, CopiesTheOutputsPixelsExactly) {
    // Every pixel of a two-output picture differs, so an offset by one shows.
    QImage whole(8, 3, QImage::Format_ARGB32);
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) whole.setPixel(x, y, qRgb(x * 30, y * 80, 7));
    const OutputLayout layout{{QRect(0, 0, 5, 3), QRect(5, 0, 3, 2)}, QRect(5, 0, 3, 2)};

    const QImage primary = CutOutPrimaryOutput(whole, layout);

    ASSERT_EQ(primary.size(), QSize(3, 2));
    EXPECT_EQ(primary.format(), QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(primary.pixel(x, y), qRgb((x + 5) * 30, y * 80, 7)) << x << "," << y;
}

TEST(CutOutPrimaryOutput, GivesNothingForAPictureOfAnotherLayout) {
    EXPECT_TRUE(CutOutPrimaryOutput(QImage(100, 100, QImage::Format_RGB32), {{kLeft}, kLeft}).isNull());
}


TEST(InOutputPixels, PlacesALayoutRectangleInTheOutputsOwnPixels) {
    EXPECT_EQ(InOutputPixels(QRect(100, 50, 200, 100), QPoint(0, 0), 1.0), (TRect{100, 50, 300, 150}));
    EXPECT_EQ(InOutputPixels(QRect(2020, 50, 200, 100), QPoint(1920, 0), 1.0), (TRect{100, 50, 300, 150}))
        << "an output right of another";
    EXPECT_EQ(InOutputPixels(QRect(101, 51, 201, 101), QPoint(0, 0), 1.5), (TRect{152, 77, 453, 228}))
        << "a fractional scale, each edge rounded";
}

// The ScreenCast portal tells where its monitor stream lies and how large it is; shots are of
// the primary output.
TEST(ShowsPrimaryOutput, ComparesTheStreamsPlaceAndSizeWithThePrimaryOutputs) {
    const QRect primaryRight(1920, 0, 1280, 1024);
    struct Case {
        const char* what;
        std::optional<QPoint> position;
        std::optional<QSize> size;
        std::optional<QRect> primary;
        double scale;
        bool expected;
    } cases[] = {
        {"the primary at 0,0", QPoint(0, 0), QSize(1920, 1080), QRect(0, 0, 1920, 1080), 1.0, true},
        {"the primary right of another", QPoint(1920, 0), QSize(1280, 1024), primaryRight, 1.0, true},
        {"another monitor's place", QPoint(0, 0), QSize(1280, 1024), primaryRight, 1.0, false},
        // A portal that tells 0,0 for every monitor (xdg-desktop-portal-wlr 0.7).
        {"another monitor's size", QPoint(0, 0), QSize(1600, 900), QRect(0, 0, 1920, 1080), 1.0, false},
        {"the size in pixels at scale 2", QPoint(0, 0), QSize(3840, 2160), QRect(0, 0, 1920, 1080), 2.0, true},
        {"the size in layout pixels at scale 2", QPoint(0, 0), QSize(1920, 1080), QRect(0, 0, 1920, 1080), 2.0, true},
        {"no primary known: the one at 0,0", QPoint(0, 0), QSize(800, 600), std::nullopt, 1.0, true},
        {"no primary known, a stream elsewhere", QPoint(1920, 0), std::nullopt, std::nullopt, 1.0, false},
        {"neither place nor size told", std::nullopt, std::nullopt, primaryRight, 1.0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowsPrimaryOutput(c.position, c.size, c.primary, c.scale), c.expected) << c.what;
}

}  // namespace
