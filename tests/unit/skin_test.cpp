// The skin of the borderless windows: its shape, its face, dragging, the title-bar panels,
// the fonts and the program's icon.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "ui/button_panel.h"
#include "ui/cool_form.h"
#include "ui/main_icon.h"
#include "ui/skin_face.h"
#include "ui/skin_region.h"
#include "ui/window_fonts.h"

namespace {

// Tests the skin by holding its parts against each other: SkinRegion gives the shape,
// PaintSkinFace must colour exactly the pixels inside it, and TCoolForm puts both on a real
// QWidget. Covers subtracts the region from a rectangle, and nothing left over means the rectangle
// lies wholly inside. The later tests take the button panel, the fonts and the icon on their own.
// Nothing but constant tables is shared, so the order of the tests is free, but the widgets need a
// running QApplication.
bool Covers(const QRegion& region, const QRect& rect) { return QRegion(rect).subtracted(region).isEmpty(); }

// Control rectangles are x, y, width and height in the coordinates of the picture: {362, 14, 23,
// 25} fills columns 362 to 384 and rows 14 to 38.
struct SkinnedWindow {
    const char* name;
    QSize picture;
    std::vector<QRect> controls;  // the outermost controls of the window's layout
};

// The pictures chosen for the three skinned windows, with the controls nearest their edges.
const SkinnedWindow kWindows[] = {
    {"main", {426, 318},
     {{362, 14, 23, 25}, {389, 14, 23, 25}, {15, 45, 105, 127}, {127, 45, 285, 233}, {16, 253, 105, 25},
      {328, 283, 84, 21}}},
    {"settings", {290, 388}, {{258, 14, 23, 25}, {16, 43, 60, 13}, {16, 57, 264, 262}, {16, 335, 265, 22},
                              {203, 360, 78, 19}, {16, 360, 75, 19}}},
    {"about", {306, 261},
     {{258, 14, 23, 25}, {8, 64, 281, 13}, {8, 200, 281, 13}, {112, 224, 75, 25}}},
};

TEST(SkinRegion, ThirtyRectanglesThatHoldEveryControl) {
    for (const SkinnedWindow& window : kWindows) {
        SCOPED_TRACE(window.name);
        const QRegion region = SkinRegion(window.picture);
        // QRegion keeps a shape as rectangles in horizontal bands, so the count follows from the
        // outline. It is 30 for all three sizes: a larger picture adds no steps.
        EXPECT_EQ(region.rectCount(), 30);
        for (const QRect& control : window.controls) {
            EXPECT_TRUE(Covers(region, control)) << control.x() << "," << control.y();
        }
    }
}

TEST(SkinRegion, CutsTheMarginAndTheTopLeftCornerDiagonally) {
    const QSize picture(426, 318);
    const QRegion region = SkinRegion(picture);
    const int m = Skin::Margin;
    // The margin all round.
    for (const QPoint& outside : {QPoint(0, 100), QPoint(m - 1, 100), QPoint(100, m - 1), QPoint(425, 100),
                                  QPoint(426 - m, 100), QPoint(100, 318 - m)}) {
        EXPECT_FALSE(region.contains(outside)) << outside.x() << "," << outside.y();
    }
    // The last column and row before the margin still belong to the window, so the bottom right
    // corner is square, unlike the top left one.
    EXPECT_TRUE(region.contains(QPoint(425 - m, 317 - m)));
    // The corner: along every row of the cut, the first column moves one pixel left.
    for (int row = 0; row < Skin::CornerRows; ++row) {
        const int y = m + row;
        // Row 0 starts at m + CornerRows and the last cut row at m + 1, so the row after the loop
        // is the first to reach column m.
        const int firstColumn = m + Skin::CornerRows - row;
        EXPECT_FALSE(region.contains(QPoint(firstColumn - 1, y))) << "row " << row;
        EXPECT_TRUE(region.contains(QPoint(firstColumn, y))) << "row " << row;
    }
    EXPECT_TRUE(region.contains(QPoint(m, m + Skin::CornerRows)));
}

// The painted outline must run along the window's edge, or the face would look cut or show
// a margin.
TEST(SkinFace, OutlineFollowsTheShapeExactly) {
    const QSize picture(306, 261);
    QImage face(picture, QImage::Format_ARGB32);
    // Starting from full transparency lets alpha tell painted pixels from untouched ones. The
    // inner block then destroys the painter, which ends the painting before the pixels are read.
    face.fill(Qt::transparent);
    {
        QPainter painter(&face);
        PaintSkinFace(painter, picture, "Orvik Pictavan v1.1");
    }
    const QRegion region = SkinRegion(picture);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const bool inside = region.contains(QPoint(x, y));
            const bool painted = qAlpha(face.pixel(x, y)) != 0;
            // ASSERT stops at the first wrong pixel, where EXPECT could report thousands out of
            // 79,866.
            ASSERT_EQ(inside, painted) << x << "," << y;
        }
    }
    // Inside the edge the face is light, on the edge it is dark.
    const int y = Skin::Margin + Skin::CornerRows + 50;
    EXPECT_LT(qGray(face.pixel(Skin::Margin, y)), 80);
    EXPECT_GT(qGray(face.pixel(Skin::Margin + 10, y)), 180);
}

TEST(CoolForm, MakesTheWindowBorderlessShapedAndFillsItFromBehind) {
    QWidget window;
    auto* control = new QWidget(&window);
    control->setGeometry(50, 50, 20, 20);
    window.resize(431, 324);
    // Qt stacks a new child above its older siblings, so the skin, made after the control, has to
    // go to the back for childAt(55, 55) to find the control.
    auto* skin = new TCoolForm(&window, QSize(426, 318), "Orvik Pictavan v1.1");
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.mask(), SkinRegion(QSize(426, 318)));
    EXPECT_EQ(skin->geometry(), window.rect());
    EXPECT_EQ(window.childAt(55, 55), control) << "the skin must lie behind the controls";
    EXPECT_EQ(window.childAt(200, 200), skin);
    // Qt holds back the resize events of a hidden widget until it is shown, so showing first lets
    // the new size reach the skin at once.
    window.show();
    window.resize(500, 400);
    EXPECT_EQ(skin->geometry(), window.rect());
}

// Off screen there is no window manager to move the window, so the skin moves it itself.
TEST(CoolForm, DragsTheWindowWithTheLeftButton) {
    QWidget window;
    window.resize(311, 267);
    auto* skin = new TCoolForm(&window, QSize(306, 261), "t");
    window.move(215, 121);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.pos();
    const QPoint grip(100, 150);
    // The local point stays at the grip, while the global one is worked out from the window's
    // current position. With the window at (215, 121) the press is at global (315, 271) and the
    // move at (345, 251), which takes the window to (245, 101).
    auto send = [&](QEvent::Type type, QPoint moved, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(grip), QPointF(window.pos() + grip + moved), button, held, Qt::NoModifier);
        QApplication::sendEvent(skin, &event);
    };
    send(QEvent::MouseButtonPress, {}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {30, -20}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(window.pos(), start + QPoint(30, -20));
    send(QEvent::MouseButtonRelease, {}, Qt::LeftButton, Qt::NoButton);
    const QPoint dropped = window.pos();
    send(QEvent::MouseMove, {50, 50}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(window.pos(), dropped) << "moves only while the button is held";

    send(QEvent::MouseButtonPress, {}, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseMove, {40, 40}, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(window.pos(), dropped) << "the right button does not drag";
}

TEST(ButtonPanel, ClicksOnALeftPressAndReleaseOverIt) {
    struct Case {
        const char* what;
        Qt::MouseButton button;
        QPoint releaseAt;
        int clicks;
    };
    const Case cases[] = {
        {"left click", Qt::LeftButton, {11, 12}, 1},
        {"right click", Qt::RightButton, {11, 12}, 0},
        {"left, released outside", Qt::LeftButton, {60, 12}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* panel = new TButtonPanel("X", &window);
        panel->setGeometry(258, 14, 23, 25);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicked(panel, &TButtonPanel::clicked);
        // The panel is 23 by 25, so this press lands inside in every case, and a release at (60,
        // 12) is past the right edge.
        QTest::mousePress(panel, c.button, Qt::NoModifier, QPoint(11, 12));
        QTest::mouseRelease(panel, c.button, Qt::NoModifier, c.releaseAt);
        EXPECT_EQ(clicked.count(), c.clicks);
    }
}

TEST(ButtonPanel, ShowsItsTextCentredAndBoldOnARaisedPanel) {
    QWidget window;
    // Declared after the window, so it is destroyed first and leaves the window's list of
    // children. The other way round, the window would delete an object that lives on the stack.
    TButtonPanel panel("_", &window);
    EXPECT_EQ(panel.text(), "_");
    EXPECT_EQ(panel.alignment(), Qt::AlignCenter);
    EXPECT_TRUE(panel.font().bold());
    EXPECT_EQ(panel.font().pixelSize(), 13);
    EXPECT_EQ(panel.frameShadow(), QFrame::Raised);
    EXPECT_TRUE(panel.autoFillBackground());
}

// The layouts have fixed sizes measured in Arial and MS Sans Serif; a wider stand-in would
// clip their texts.
TEST(WindowFonts, ArialAndMsSansSerifResolveToArialMetrics) {
    for (const QFont& font : {Skin::ArialFont(11), Skin::MsSansSerifFont(11, true)}) {
        // QFontInfo reports the font actually found, where QFont would repeat the requested name.
        // Liberation Sans has the character widths of Arial, so it will do as well.
        const QString family = QFontInfo(font).family();
        EXPECT_TRUE(family == "Arial" || family == "MS Sans Serif" || family == "Liberation Sans")
            << family.toStdString();
        EXPECT_EQ(QFontInfo(font).pixelSize(), 11);
    }
}

const QSet<QRgb> kVgaColours = {
    qRgb(0, 0, 0),     qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),   qRgb(0, 0, 128),   qRgb(128, 0, 128),
    qRgb(0, 128, 128), qRgb(192, 192, 192), qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),   qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};

TEST(MainIcon, IsA32By32PictureInTheSixteenVgaColours) {
    const QImage icon = MainIconPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(32, 32));
    QSet<QRgb> used;
    int transparent = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb pixel = icon.pixel(x, y);
            if (qAlpha(pixel) == 0) {
                ++transparent;
                continue;
            }
            // The outline has no half-transparent pixels: alpha is 0 or 255, and opaque is also
            // how qRgb builds the entries of kVgaColours.
            ASSERT_EQ(qAlpha(pixel), 255) << x << "," << y;
            ASSERT_TRUE(kVgaColours.contains(pixel | 0xff000000)) << x << "," << y << " " << std::hex << pixel;
            used.insert(pixel);
        }
    }
    EXPECT_GT(transparent, 0) << "the icon has a shape, not a square";
    EXPECT_GE(used.size(), 5) << "a picture, not a blot";
    EXPECT_FALSE(MainIcon().isNull());
}

}  // namespace
