// Writes the sway rig's background picture as a PNG: write_known_background FILE.
#include "known_background.h"


#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_known_background FILE.png\n");
        return 2;
    }
    return wayland_rig::KnownBackground().save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
