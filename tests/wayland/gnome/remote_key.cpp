// Presses keys on the GNOME rig through Mutter's RemoteDesktop, for scripts:
//   remote_key KEYSYM...   (X keysyms, e.g. 0xff61 for Print, 0xff0d for Return)
// each through a session of its own (see gnome_shell.h).
#include "gnome_shell.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: remote_key KEYSYM...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        bool ok = false;
        const unsigned keysym = QString::fromLocal8Bit(argv[i]).toUInt(&ok, 0);
        if (!ok || !gnome_rig::PressKey(keysym)) return 1;
    }
    return 0;
}
