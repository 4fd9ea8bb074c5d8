// Orvik Pictavan: start-up. One instance at a time; the four windows are created in order
// (settings, main, about, area pick) and the main window is shown.
#include "forms/forms.h"
#include "ui/application.h"
#include "ui/message_box.h"
#include "core/program_folder.h"
#include "platform/x11/qt_window_sync.h"
#include "platform/x11/x11_desktop.h"

#include <cstdio>
#include <memory>

namespace {

const char* const kRunningTitle = "Orvik Pictavan";

}  // namespace

int main(int argc, char** argv) {
    // The screen, pointer and hot key are read from X11, so the toolkit runs there too
    // (through XWayland on a Wayland session).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    std::unique_ptr<X11Desktop> desktop;
    try {
        desktop = X11Desktop::Connect();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Orvik Pictavan needs an X display: %s\n", error.what());
        return 1;
    }

    TApplication app(argc, argv);
    SetApplicationTitle("Orvik Pictavan v1.1");
    if (desktop->WindowSearch().TopLevelWindowExists(kRunningTitle)) {
        ShowMessage(MessageKind::Information, "Você já está executando Orvik Pictavan.");
        return 0;
    }
    SetApplicationTitle(kRunningTitle);
    app.setQuitOnLastWindowClosed(false);

    if (CreateForms({&desktop->Screen(), &desktop->HotKey(), ProgramFolder(), SyncQtWindowSystem,
                     MarkWindowMapsNormal}))
        Form1->show();
    const int result = app.exec();
    FreeForms();
    return result;
}
