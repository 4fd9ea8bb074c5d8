// The active window through KWin's ScreenShot2 on a real KWin session: a window of ours with
// a known picture, decorated by KWin (Breeze).
#include "platform/wayland/kwin_screenshot.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QRasterWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 160;

// Every pixel differs from its neighbours, so a picture shifted or scaled by one pixel fails.
QImage KnownPicture() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) image.setPixel(x, y, qRgb(x, (y * 3) & 255, (x * 7 + y * 13) & 255));
    return image;
}

class KnownWindow : public QRasterWindow {
public:
    KnownWindow() : picture_(KnownPicture()) {
        setTitle(QStringLiteral("janela conhecida"));
        setMinimumSize(picture_.size());
        setMaximumSize(picture_.size());
        resize(picture_.size());
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture_); }

private:
    QImage picture_;
};

WindowPicture Capture(const KWinScreenshot::Options& options) {
    std::optional<WindowPicture> picture;
    KWinScreenshot().CaptureActiveWindow(options, [&](const WindowPicture& p) { picture = p; });
    if (!QTest::qWaitFor([&] { return picture.has_value(); }, 10000)) return {QImage(), QStringLiteral("no answer")};
    return *picture;
}

// Where the known picture lies inside `image`, pixel for pixel; nothing when it is not there.
std::optional<QPoint> FindKnownPicture(const QImage& image) {
    const QImage known = KnownPicture();
    const QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    for (int top = 0; top + kHeight <= opaque.height(); ++top)
        for (int left = 0; left + kWidth <= opaque.width(); ++left)
            if (opaque.copy(left, top, kWidth, kHeight) == known) return QPoint(left, top);
    return std::nullopt;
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
    EXPECT_EQ(framed.height(), at->y() + kHeight) << "nothing below the window but its frame";
    EXPECT_LE(framed.width() - kWidth, 2 * 8) << "at most a thin border on the sides";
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
