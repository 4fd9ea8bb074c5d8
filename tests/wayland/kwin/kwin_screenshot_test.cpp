// The active window through KWin's ScreenShot2 on a real KWin session: a window of ours with
// a known picture, decorated by KWin (Breeze).
#include "known_window.h"
#include "platform/wayland/kwin/kwin_screenshot.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

WindowPicture Capture(const KWinScreenshot::Options& options) {
    std::optional<WindowPicture> picture;
    KWinScreenshot().CaptureActiveWindow(options, [&](const WindowPicture& p) { picture = p; });
    if (!QTest::qWaitFor([&] { return picture.has_value(); }, 10000)) return {QImage(), QStringLiteral("no answer"), {}};
    return *picture;
}

class KWinScreenshotOnKWin : public testing::Test {
protected:
    void SetUp() override {
        window_.show();
        window_.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    // The first capture may come before KWin has activated the window or drawn our first
    // frame; ask until the picture is in, then hand back the last capture.
    WindowPicture CaptureOnceShown(const KWinScreenshot::Options& options) {
        WindowPicture picture;
        (void)QTest::qWaitFor(
            [&] {
                picture = Capture(options);
                return !picture.image.isNull() && FindKnownPicture(picture.image).has_value();
            },
            5000);
        return picture;
    }

    KnownWindow window_;
};

TEST_F(KWinScreenshotOnKWin, ActiveWindowWithItsFrameHasTheTitleBarAboveTheExactPixels) {
    const WindowPicture picture = CaptureOnceShown({.includeDecoration = true, .includeCursor = false});
    ASSERT_TRUE(picture.failure.isEmpty()) << picture.failure.toStdString();

    const QImage framed = WithoutShadow(picture.image);
    EXPECT_LT(framed.width() * framed.height(), picture.image.width() * picture.image.height())
        << "KWin captures the shadow around the frame";
    const auto at = FindKnownPicture(framed);
    ASSERT_TRUE(at.has_value()) << "the window's pixels, exact";
    EXPECT_GE(at->y(), 20) << "a title bar above";
    EXPECT_EQ(framed.height(), at->y() + kKnownHeight) << "nothing below the window but its frame";
    EXPECT_LE(framed.width() - kKnownWidth, 2 * 8) << "at most a thin border on the sides";
    EXPECT_EQ(qAlpha(framed.pixel(framed.width() / 2, 0)), 255) << "the frame is opaque";
}

TEST_F(KWinScreenshotOnKWin, ActiveWindowWithoutFrameIsExactlyItsPixels) {
    const WindowPicture picture = CaptureOnceShown({.includeDecoration = false, .includeCursor = false});
    ASSERT_TRUE(picture.failure.isEmpty()) << picture.failure.toStdString();
    EXPECT_EQ(picture.image.convertToFormat(QImage::Format_RGB32), KnownPicture());

    QElapsedTimer timer;
    timer.start();
    const WindowPicture again = Capture({.includeDecoration = true, .includeCursor = false});
    std::printf("[ figure ] CaptureActiveWindow with frame, %dx%d: %lld ms\n", again.image.width(),
                again.image.height(), static_cast<long long>(timer.elapsed()));
}

TEST(WithoutShadow, CutsOnlyEdgesWithoutAnOpaquePixel) {
    QImage shadowed(10, 8, QImage::Format_ARGB32);
    shadowed.fill(qRgba(0, 0, 0, 60));
    for (int y = 2; y <= 5; ++y)
        for (int x = 3; x <= 7; ++x) shadowed.setPixel(x, y, qRgba(10, 20, 30, 255));
    shadowed.setPixel(3, 2, qRgba(0, 0, 0, 0));  // a rounded corner keeps its row and column
    const QImage cut = WithoutShadow(shadowed);
    EXPECT_EQ(cut.size(), QSize(5, 4));
    EXPECT_EQ(cut.pixel(1, 1), qRgba(10, 20, 30, 255));

    QImage clear(4, 4, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    EXPECT_EQ(WithoutShadow(clear).size(), QSize(4, 4)) << "nothing opaque: kept whole";
}

}  // namespace
