// The screen read from a real X server: pixels put on the root window come back exactly,
// through shared memory and through GetImage alike, and the pointer and primary output are
// what the X tools say.
#include "imaging/halftone_palette.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_screen.h"
#include "unit/bitmap_helpers.h"
#include "x11_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

// Many different colours, different in every row and column.
std::uint32_t Pattern(int x, int y) {
    const std::uint32_t r = std::uint32_t(x * 5 + y) & 0xFF;
    const std::uint32_t g = std::uint32_t(y * 3 ^ x) & 0xFF;
    const std::uint32_t b = std::uint32_t(x * y / 7) & 0xFF;
    return r << 16 | g << 8 | b;
}

std::uint32_t Pixel24(const TBitmap& b, int x, int y) {
    const std::uint8_t* p = b.ScanLine(y) + 3 * x;
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

std::uint8_t HalftoneOf(std::uint32_t rgb) {
    return NearestHalftoneIndex(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb));
}

// Compares every pixel of `b` with the pattern at `source`, black off the screen.
::testing::AssertionResult MatchesPattern(const TBitmap& b, const TRect& source, int screenWidth = kScreenWidth,
                                          int screenHeight = kScreenHeight) {
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const int sx = source.left + x, sy = source.top + y;
            const bool onScreen = sx >= 0 && sx < screenWidth && sy >= 0 && sy < screenHeight;
            const std::uint32_t want = onScreen ? Pattern(sx, sy) : 0;
            const bool same = b.PixelFormat() == TPixelFormat::Bits24 ? Pixel24(b, x, y) == want
                                                                     : b.ScanLine(y)[x] == HalftoneOf(want);
            if (!same) return ::testing::AssertionFailure() << "pixel " << x << "," << y << " (screen " << sx << "," << sy << ")";
        }
    return ::testing::AssertionSuccess();
}

// How a test reads the screen: all at once, or alongside a reader (a shot written while it is
// copied) that waits for every row in either order.
enum class CopyWay { Whole, AlongsideTopFirst, AlongsideBottomFirst };

void Copy(X11ScreenAccess& screen, const TRect& source, TBitmap& b, CopyWay way) {
    if (way == CopyWay::Whole) return screen.CopyRect(source, b);
    RowProgress progress(way == CopyWay::AlongsideTopFirst ? RowOrder::TopFirst : RowOrder::BottomFirst);
    screen.CopyRectAlongside(source, b, {std::nullopt, &progress, [&] { progress.WaitFor(b.Height()); }});
}

const char* NameOf(CopyWay way) {
    return way == CopyWay::Whole ? "whole" : way == CopyWay::AlongsideTopFirst ? "alongside, top first" : "alongside, bottom first";
}

class X11Screen : public ::testing::Test {
protected:
    // Anything that changed the root before (a window that went away) is painted over.
    void SetUp() override { TestDisplay().PutPicture({0, 0, kScreenWidth, kScreenHeight}, Pattern); }
    std::unique_ptr<X11Desktop> desktop_ = X11Desktop::Connect();
    X11ScreenAccess& screen_ = desktop_->X11Screen();
};

TEST_F(X11Screen, CopiesThePixelsOnTheScreenAndBlackOffIt) {
    const TRect sources[] = {
        {0, 0, kScreenWidth, kScreenHeight},                              // the whole screen
        {101, 57, 434, 134},                                              // odd place and size
        {-10, -5, 30, 20},                                                // over the top-left corner
        {kScreenWidth - 17, kScreenHeight - 9, kScreenWidth + 23, kScreenHeight + 4},  // bottom-right
        {-50, 500, kScreenWidth + 50, 503},                               // wider than the screen
        {3000, 3000, 3010, 3007},                                         // wholly off it
    };
    for (GrabMethod method : {GrabMethod::SharedMemory, GrabMethod::GetImage}) {
        screen_.SetMethod(method);
        ASSERT_EQ(screen_.Method(), method) << "Xvfb offers MIT-SHM, so both ways must be taken";
        for (TPixelFormat format : {TPixelFormat::Bits24, TPixelFormat::Bits8})
            for (const TRect& source : sources)
                for (CopyWay way : {CopyWay::Whole, CopyWay::AlongsideTopFirst, CopyWay::AlongsideBottomFirst}) {
                    TBitmap b = MakeBitmap(source, format);
                    Copy(screen_, source, b, way);
                    EXPECT_TRUE(MatchesPattern(b, source))
                        << (method == GrabMethod::SharedMemory ? "MIT-SHM" : "GetImage") << ", " << NameOf(way) << ", "
                        << b.BitsPerPixel() << "-bit, source " << source.left << "," << source.top << ","
                        << source.right << "," << source.bottom;
                }
    }
}

TEST_F(X11Screen, SharedMemoryAndGetImageGiveTheSameBytes) {
    const TRect source{-7, 333, 1201, 1090};
    TBitmap shared = MakeBitmap(source, TPixelFormat::Bits24);
    TBitmap plain = MakeBitmap(source, TPixelFormat::Bits24);
    screen_.SetMethod(GrabMethod::SharedMemory);
    screen_.CopyRect(source, shared);
    screen_.SetMethod(GrabMethod::GetImage);
    screen_.CopyRect(source, plain);
    ASSERT_EQ(shared.StorageSize(), plain.StorageSize());
    EXPECT_EQ(0, std::memcmp(shared.Storage(), plain.Storage(), shared.StorageSize()));
}

TEST_F(X11Screen, CursorPosIsWherePointerWasMoved) {
    for (TPoint p : {TPoint{123, 456}, TPoint{0, 0}, TPoint{kScreenWidth - 1, kScreenHeight - 1}}) {
        ASSERT_EQ(RunCommand("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y)), 0);
        EXPECT_EQ(screen_.CursorPos(), p);
    }
}

// Xvfb has one output; a mode smaller than the root makes the primary output and the root
// differ, as on a desktop of several monitors.
class SmallerPrimaryOutput {
public:
    SmallerPrimaryOutput() {
        RunCommand("xrandr --newmode 1280x720 74.25 1280 1390 1430 1650 720 725 730 750 +hsync +vsync 2>/dev/null;"
                   "xrandr --addmode screen 1280x720 2>/dev/null");
        ok_ = RunCommand("xrandr --fb 1920x1080 --output screen --mode 1280x720 --primary") == 0;
    }
    ~SmallerPrimaryOutput() { RunCommand("xrandr --output screen --mode 1920x1080 --noprimary"); }
    bool ok() const { return ok_; }

private:
    bool ok_;
};

TEST_F(X11Screen, PrimaryScreenIsTheRandrPrimaryOutput) {
    EXPECT_EQ(screen_.PrimaryScreenSize(), (ScreenSize{kScreenWidth, kScreenHeight})) << "no primary: the root";
    {
        SmallerPrimaryOutput primary;
        ASSERT_TRUE(primary.ok());
        EXPECT_EQ(screen_.PrimaryScreenSize(), (ScreenSize{1280, 720}));
        // The rest of the root is still screen: a neighbour of the primary output.
        const TRect source{1270, 710, 1300, 730};
        TBitmap b = MakeBitmap(source, TPixelFormat::Bits24);
        screen_.CopyRect(source, b);
        EXPECT_TRUE(MatchesPattern(b, source));
    }
    EXPECT_EQ(screen_.PrimaryScreenSize(), (ScreenSize{kScreenWidth, kScreenHeight}));
}

// RandR 1.5 monitors as xrandr --setmonitor makes them ("*" before the name: the primary
// one), taken away again at the end.
class Monitors {
public:
    explicit Monitors(std::vector<std::string> specs) {
        for (const std::string& spec : specs) {
            ok_ = ok_ && RunCommand("xrandr --setmonitor " + spec + " none >/dev/null") == 0;
            std::string name = spec.substr(0, spec.find(' '));
            if (name.starts_with('*')) name.erase(0, 1);
            names_.push_back(name);
        }
    }
    ~Monitors() {
        for (const std::string& name : names_) RunCommand("xrandr --delmonitor " + name + " >/dev/null");
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = true;
    std::vector<std::string> names_;
};

// The primary monitor is the screen wherever it lies: its size, and the origin of the
// pointer's and the copy's coordinates.
TEST_F(X11Screen, PrimaryScreenIsTheRandrPrimaryMonitorWhereverItLies) {
    const struct {
        const char* what;
        std::vector<std::string> monitors;
        TRect primary;
    } cases[] = {
        {"primary on the right, lower", {"LEFT 800/211x600/158+0+0", "*RIGHT 1000/264x700/185+800+300"},
         {800, 300, 1800, 1000}},
        {"primary on the left, beside a taller one", {"*SMALL 640/169x480/127+0+0", "TALL 1280/338x1080/285+640+0"},
         {0, 0, 640, 480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Monitors monitors(c.monitors);
        ASSERT_TRUE(monitors.ok());
        EXPECT_EQ(screen_.PrimaryScreenSize(), (ScreenSize{std::int32_t(c.primary.Width()), std::int32_t(c.primary.Height())}));
        ASSERT_EQ(RunCommand("xdotool mousemove " + std::to_string(c.primary.left + 5) + " " +
                             std::to_string(c.primary.top + 7)),
                  0);
        EXPECT_EQ(screen_.CursorPos(), (TPoint{5, 7}));
        // Across the primary monitor's top left corner: its neighbours, or black off the root.
        const TRect source{-20, -10, 30, 40};
        TBitmap b = MakeBitmap(source, TPixelFormat::Bits24);
        screen_.CopyRect(source, b);
        EXPECT_TRUE(MatchesPattern(b, {c.primary.left - 20, c.primary.top - 10, c.primary.left + 30,
                                       c.primary.top + 40}));
    }
    EXPECT_EQ(screen_.PrimaryScreenSize(), (ScreenSize{kScreenWidth, kScreenHeight})) << "no monitors set: the root";
}

// A screen of 3840 x 2160 (the rig's --size), read a band of rows at a time.
class LargeScreen : public ::testing::Test {
protected:
    static constexpr int kWidth = 3840, kHeight = 2160;
    std::unique_ptr<X11Desktop> desktop_ = X11Desktop::Connect();
    X11ScreenAccess& screen_ = desktop_->X11Screen();
};

TEST_F(LargeScreen, EveryBandComesBackExactly) {
    ASSERT_EQ(screen_.PrimaryScreenSize(), (ScreenSize{kWidth, kHeight})) << "run with the rig's --size 3840x2160";
    TestDisplay().PutPicture({0, 0, kWidth, kHeight}, Pattern);
    const struct {
        TRect source;
        TPixelFormat format;
    } cases[] = {
        {{0, 0, kWidth, kHeight}, TPixelFormat::Bits24},                 // the whole screen
        {{-10, 500, kWidth + 10, 1700}, TPixelFormat::Bits24},           // across two band edges, black at the sides
        {{-10, 500, kWidth + 10, 1700}, TPixelFormat::Bits8},
        {{1000, kHeight - 600, 1300, kHeight + 30}, TPixelFormat::Bits8},  // the last band and black below it
    };
    for (GrabMethod method : {GrabMethod::SharedMemory, GrabMethod::GetImage}) {
        screen_.SetMethod(method);
        for (const auto& [source, format] : cases) {
            TBitmap b = MakeBitmap(source, format);
            screen_.CopyRect(source, b);
            EXPECT_TRUE(MatchesPattern(b, source, kWidth, kHeight))
                << (method == GrabMethod::SharedMemory ? "MIT-SHM" : "GetImage") << ", " << b.BitsPerPixel()
                << "-bit, source " << source.left << "," << source.top << "," << source.right << "," << source.bottom;
        }
    }
}

// Another client paints the whole root one colour, then the other, as fast as it can; each
// shot must be all of one colour, not bands of both.
TEST_F(LargeScreen, AllBandsShowOneMomentOfTheScreen) {
    std::atomic<bool> stop = false;
    std::thread painter([&stop] {
        TestDisplay display;
        const xcb_gcontext_t gc = xcb_generate_id(display.c());
        xcb_create_gc(display.c(), gc, display.Root(), 0, nullptr);
        const xcb_rectangle_t all{0, 0, kWidth, kHeight};
        for (std::uint32_t n = 0; !stop; ++n) {
            const std::uint32_t colour = display.PixelOf(n % 2 ? 0x2040C0 : 0xE0A010);
            xcb_change_gc(display.c(), gc, XCB_GC_FOREGROUND, &colour);
            xcb_poly_fill_rectangle(display.c(), display.Root(), gc, 1, &all);
            if (n % 8 == 0) display.Sync();  // a few fills queued at a time, not thousands
        }
        xcb_free_gc(display.c(), gc);
        display.Sync();
    });
    screen_.SetMethod(GrabMethod::SharedMemory);
    const TRect whole{0, 0, kWidth, kHeight};
    int mixed = 0;
    for (int shot = 0; shot < 12; ++shot) {
        TBitmap b = MakeBitmap(whole, TPixelFormat::Bits24);
        screen_.CopyRect(whole, b);
        const std::uint32_t first = Pixel24(b, 0, 0);
        for (int y = 0; y < kHeight; y += 7)
            if (Pixel24(b, kWidth - 1, y) != first || Pixel24(b, kWidth / 2, y) != first) {
                ++mixed;
                break;
            }
    }
    stop = true;
    painter.join();
    EXPECT_EQ(mixed, 0) << "of 12 shots";
}

}  // namespace
