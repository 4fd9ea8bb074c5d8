// A whole 1920 x 1080 screen into the work bitmap through the X11 layer (24-bit and 8-bit),
// beside one bare MIT-SHM grab of the same screen (the floor: the pixels cannot come any
// faster) and a plain xcb_get_image (the fallback's cost). Needs an X server: run it
// through tests/e2e/with-rig.sh --no-wm --no-tray.
#include "imaging/bitmap.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_error.h"
#include "ratio_report.h"
#include "screen_picture.h"

#include <benchmark/benchmark.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Our own connection for the floor and the peer, with the realistic picture on the root.
struct RawDisplay {
    RawDisplay() {
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        root = screen->root;
        ShowPicture(screen->root_depth);
    }
    ~RawDisplay() { xcb_disconnect(c); }

    void ShowPicture(std::uint8_t depth) {
        const ScreenPicture picture = MakeScreenPicture(kWidth, kHeight);
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, root, 0, nullptr);
        const int bandRows = 64;
        for (int top = 0; top < kHeight; top += bandRows) {
            const int rows = std::min(bandRows, kHeight - top);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, gc, kWidth, std::uint16_t(rows), 0, std::int16_t(top), 0,
                          depth, std::uint32_t(picture.Stride() * std::size_t(rows)),
                          picture.bgrx.data() + picture.Stride() * std::size_t(top));
        }
        xcb_free_gc(c, gc);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
};

RawDisplay& Raw() {
    static RawDisplay display;
    return display;
}

X11Desktop& Desktop() {
    static std::unique_ptr<X11Desktop> desktop = X11Desktop::Connect();
    return *desktop;
}

void BM_BareShmGrab(benchmark::State& state) {
    xcb_connection_t* c = Raw().c;
    const std::size_t bytes = std::size_t(kWidth) * kHeight * 4;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* data = shmat(id, nullptr, 0);
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    std::free(xcb_request_check(c, xcb_shm_attach_checked(c, segment, std::uint32_t(id), 0)));
    shmctl(id, IPC_RMID, nullptr);
    for (auto _ : state) {
        std::free(xcb_shm_get_image_reply(
            c, xcb_shm_get_image(c, Raw().root, 0, 0, kWidth, kHeight, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
            nullptr));
        benchmark::DoNotOptimize(data);
        benchmark::ClobberMemory();
    }
    xcb_shm_detach(c, segment);
    shmdt(data);
}

void BM_GetImage(benchmark::State& state) {
    xcb_connection_t* c = Raw().c;
    for (auto _ : state) {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, Raw().root, 0, 0, kWidth, kHeight, ~0u), nullptr);
        benchmark::DoNotOptimize(reply);
        std::free(reply);
    }
}

void CopyWholeScreen(benchmark::State& state, TPixelFormat format) {
    TBitmap bitmap;
    bitmap.SetWidth(kWidth);
    bitmap.SetHeight(kHeight);
    bitmap.SetPixelFormat(format);
    IScreenAccess& screen = Desktop().Screen();
    screen.CopyRect({0, 0, kWidth, kHeight}, bitmap);  // also fills the colour lookup of the 8-bit form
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
    if (xcb_connection_has_error(Raw().c)) return 1;
    return RunBenchmarksWithRatios({
        {"CopyRect 24-bit / bare MIT-SHM grab, 1920x1080", "BM_CopyRect24/real_time", "BM_BareShmGrab/real_time", 8.0},
        {"CopyRect 8-bit / bare MIT-SHM grab, 1920x1080", "BM_CopyRect8/real_time", "BM_BareShmGrab/real_time", 12.0},
        {"CopyRect 24-bit / bare xcb_get_image, 1920x1080", "BM_CopyRect24/real_time", "BM_GetImage/real_time", 1.0},
    });
}
