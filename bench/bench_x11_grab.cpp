// A whole 1920 x 1080 screen into the work bitmap through the X11 layer (24-bit and 8-bit),
// beside one bare MIT-SHM grab of the same screen (the floor: the pixels cannot come any
// faster) and a plain xcb_get_image (the fallback's cost). Needs an X server: run it
// through tests/e2e/with-rig.sh --no-wm --no-tray.
#include "imaging/bitmap.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x11_error.h"
#include "ratio_report.h"
#include "rig_display.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

void BM_BareShmGrab(benchmark::State& state) {
    ShmFrame frame(Raw().c(), std::size_t(kWidth) * kHeight * 4);
    for (auto _ : state) {
        frame.Grab(Raw().Root(), kWidth, kHeight);
        benchmark::DoNotOptimize(frame.Data());
        benchmark::ClobberMemory();
    }
}

void BM_GetImage(benchmark::State& state) {
    xcb_connection_t* c = Raw().c();
    for (auto _ : state) {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, Raw().Root(), 0, 0, kWidth, kHeight, ~0u), nullptr);
        benchmark::DoNotOptimize(reply);
        std::free(reply);
    }
}

void CopyWholeScreen(benchmark::State& state, TPixelFormat format) {
    TBitmap bitmap;
    bitmap.SetWidth(kWidth);
    bitmap.SetHeight(kHeight);
    bitmap.SetPixelFormat(format);
    X11ScreenAccess& screen = Desktop().X11Screen();
    screen.CopyRect({0, 0, kWidth, kHeight}, bitmap);  // the first copy also makes the colour table of the 8-bit form
    for (auto _ : state) {
        screen.CopyRect({0, 0, kWidth, kHeight}, bitmap);
        benchmark::DoNotOptimize(bitmap.Storage());
        benchmark::ClobberMemory();
    }
}
void BM_CopyRect24(benchmark::State& state) { CopyWholeScreen(state, TPixelFormat::Bits24); }
void BM_CopyRect8(benchmark::State& state) { CopyWholeScreen(state, TPixelFormat::Bits8); }

BENCHMARK(BM_BareShmGrab)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetImage)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRect24)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRect8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    try {
        Desktop();
    } catch (const X11Error& e) {
        std::fprintf(stderr, "%s (run through tests/e2e/with-rig.sh)\n", e.what());
        return 1;
    }
    if (!Raw().Connected()) return 1;
    Raw().Show(kWidth, kHeight);
    return RunBenchmarksWithRatios({
        {"CopyRect 24-bit / bare MIT-SHM grab, 1920x1080", "BM_CopyRect24/real_time", "BM_BareShmGrab/real_time", 8.0},
        {"CopyRect 8-bit / bare MIT-SHM grab, 1920x1080", "BM_CopyRect8/real_time", "BM_BareShmGrab/real_time", 12.0},
        {"CopyRect 24-bit / bare xcb_get_image, 1920x1080", "BM_CopyRect24/real_time", "BM_GetImage/real_time", 1.0},
    });
}
