// The X11 tests need a Qt event loop (the hot key reports through a socket notifier) and
// an X display, which the rig provides.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "DISPLAY is not set: run the X11 tests through tests/e2e/with-rig.sh\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
