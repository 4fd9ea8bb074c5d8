// The area-pick window on a fake screen: two clicks give the ordered corners, a double click
// counts once, closing is refused until the second click, and the rubber band never leaves
// more than one frame on the picture.
#include "forms/Unit4.h"
#include "ui/rubber_band.h"

#include "fake_screen.h"
#include "imaging/bitmap.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

void PrintTo(const TPickedArea& a, std::ostream* out) {
    *out << "{" << a.Left << ", " << a.Top << ", " << a.Right << ", " << a.Bottom << "}";
}

namespace {

// The screen's own pixels as a picture, independent of the window's conversion.
QImage ScreenPicture(const FakeScreen& screen, int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, 0xFF000000u | screen.Pixel(x, y));
    return picture;
}

int DifferingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

class AreaPickTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm4>();
        StartPick();
    }

    void StartPick() {
        form->PreparePick(screen, GrabPrimaryScreen(*screen.Picture()), QGuiApplication::primaryScreen());
        form->FormCreate();
        form->show();
    }

    void ClickAt(TPoint p) {
        screen.cursor = p;
        QTest::mouseClick(form->Image1, Qt::LeftButton);
    }

    void MoveTo(TPoint p) {
        screen.cursor = p;
        const QPointF at(p.x % 50, p.y % 50);
        QMouseEvent event(QEvent::MouseMove, at, form->Image1->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(form->Image1, &event);
    }

    struct PointerEvent {
        QEvent::Type type;
        TPoint pointer;  // where the pointer is when the event is handled
    };
    void Send(std::initializer_list<PointerEvent> events) {
        const QPointF at(5, 5);
        for (const PointerEvent& e : events) {
            screen.cursor = e.pointer;
            const Qt::MouseButtons held = e.type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(e.type, at, form->Image1->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QCoreApplication::sendEvent(form->Image1, &event);
        }
    }

    FakeScreen screen{640, 480};
    std::unique_ptr<TForm4> form;
};

TEST_F(AreaPickTest, TwoClicksGiveTheOrderedCornersAndFinish) {
    const struct {
        TPoint first, second;
        TPickedArea area;
    } cases[] = {
        {{300, 200}, {100, 400}, {100, 200, 300, 400}},
        {{100, 400}, {300, 200}, {100, 200, 300, 400}},
        {{120, 130}, {120, 130}, {120, 130, 120, 130}},  // an empty area, kept as it is
    };
    for (const auto& c : cases) {
        StartPick();
        ClickAt(c.first);
        EXPECT_EQ(form->ClickCount, 1);
        EXPECT_TRUE(form->isVisible());
        ClickAt(c.second);
        EXPECT_EQ(form->ClickCount, 2);
        EXPECT_TRUE(form->CanFinish);
        EXPECT_EQ(form->PickedArea, c.area);
        EXPECT_FALSE(form->isVisible());
    }
}

TEST_F(AreaPickTest, PositionsAreCutToSixteenBits) {
    ClickAt({-1, 65536 + 7});
    ClickAt({5, 3});
    EXPECT_EQ(form->PickedArea, (TPickedArea{5, 3, 65535, 7}));
}

TEST_F(AreaPickTest, ADoubleClickCountsOnce) {
    // As the system delivers a double click: the double-click event takes the place of the
    // second press's click, and the release after it makes none.
    Send({{QEvent::MouseButtonPress, {50, 60}},
          {QEvent::MouseButtonRelease, {50, 60}},
          {QEvent::MouseButtonPress, {51, 61}},
          {QEvent::MouseButtonDblClick, {52, 62}},
          {QEvent::MouseButtonRelease, {53, 63}}});
    EXPECT_EQ(form->ClickCount, 2);
    EXPECT_EQ(form->PickedArea, (TPickedArea{50, 60, 52, 62}));
}

TEST_F(AreaPickTest, CloseAndEscapeAreRefusedUntilTheSecondClick) {
    EXPECT_FALSE(form->close());
    ClickAt({70, 80});
    EXPECT_FALSE(form->close());
    QTest::keyClick(form.get(), Qt::Key_Escape);
    form->reject();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->ClickCount, 1);
    EXPECT_EQ(form->PickedArea, (TPickedArea{70, 80, 0, 0}));
    EXPECT_FALSE(form->CanFinish);
}

TEST_F(AreaPickTest, TheBandFollowsThePointerAndLeavesOneFrame) {
    const QImage grab = ScreenPicture(screen, 640, 480);
    ASSERT_EQ(form->Image1->Picture(), grab);

    MoveTo({200, 150});  // before the first click: no band
    EXPECT_EQ(form->Image1->Picture(), grab);

    ClickAt({100, 80});
    for (TPoint p : {TPoint{300, 200}, TPoint{50, 40}, TPoint{100, 80}, TPoint{639, 5}, TPoint{250, 300}}) MoveTo(p);
    QImage expected = grab;
    InvertBand(expected, {100, 80}, {250, 300});
    EXPECT_EQ(form->Image1->Picture(), expected);
    EXPECT_EQ(form->BandCorner, (TPoint{250, 300}));
    // A frame two pixels thick: outlines of 150 x 220 and 148 x 218 pixels.
    EXPECT_EQ(DifferingPixels(form->Image1->Picture(), grab), 2 * (150 + 220) - 4 + 2 * (148 + 218) - 4);

    // The band stays when the pick ends; the next pick starts from a fresh grab without it.
    ClickAt({250, 300});
    screen.SetPixel(0, 0, 0x123456);
    StartPick();
    const QImage secondGrab = ScreenPicture(screen, 640, 480);
    EXPECT_EQ(form->Image1->Picture(), secondGrab);
    ClickAt({10, 10});
    MoveTo({20, 30});
    MoveTo({40, 50});
    QImage secondExpected = secondGrab;
    InvertBand(secondExpected, {10, 10}, {40, 50});
    EXPECT_EQ(form->Image1->Picture(), secondExpected);
}

TEST(RubberBandTest, DrawingABandTwiceRestoresThePicture) {
    QImage picture(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) picture.setPixel(x, y, 0xFF000000u | FakeScreen::PatternColour(x, y));
    const QImage original = picture;
    const struct {
        TPoint anchor, corner;
        int changed;
    } cases[] = {
        {{10, 10}, {20, 15}, 26 + 18},         // below and right of the anchor
        {{20, 15}, {10, 10}, 26 + 34},         // above and left: the inner outline lies outside
        {{10, 10}, {11, 30}, 2},               // one column: the two lines cancel but for the ends
        {{10, 10}, {10, 10}, 4},               // at the anchor: only the inner 2 x 2 outline
        {{60, 40}, {100, 100}, 4 + 7 + 3 + 6},  // partly off the picture
    };
    for (const auto& c : cases) {
        const QRegion changed = InvertBand(picture, c.anchor, c.corner);
        EXPECT_EQ(DifferingPixels(picture, original), c.changed) << c.anchor.x << "," << c.anchor.y;
        QRegion differing;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if (picture.pixel(x, y) != original.pixel(x, y)) differing += QRect(x, y, 1, 1);
        EXPECT_EQ(differing - changed, QRegion());  // the region to repaint holds every changed pixel
        InvertBand(picture, c.anchor, c.corner);
        EXPECT_EQ(picture, original);
    }
}

}  // namespace
