// Orvik Pictavan with its windows: the desktop backend is chosen from the session; one
// instance at a time; the four windows are created in order (settings, main, about, area
// pick) and the main window is shown. Loaded by the program's small start (main.cpp) when no
// option asks for a short command.
#include "file_layout.h"
#include "program_module.h"
#include "forms/forms.h"
#include "forms/settings_file.h"
#include "imaging/picture_memory.h"
#include "platform/dbus/dbus_instance_channel.h"
#include "platform/null/null_desktop.h"
#include "platform/wayland/wayland_desktop.h"
#include "platform/x11/x11_desktop.h"
#include "platform_choice.h"
#include "ui/application.h"
#include "ui/message_box.h"

#include <QGuiApplication>
#include <QtGlobal>

#include <cstdio>
#include <memory>

namespace {

const char* const kRunningTitle = "Orvik Pictavan";

// The backend the session calls for, or nothing (and the reason on stderr).
std::unique_ptr<IDesktop> OpenDesktop(const PlatformChoice& choice) {
    switch (choice.backend) {
    case Backend::X11:
        try {
            return X11Desktop::Connect();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Orvik Pictavan needs an X display: %s\n", error.what());
            return nullptr;
        }
    case Backend::Wayland:
        return std::make_unique<WaylandDesktop>(QStringLiteral(PICTAVAN_APP_ID));
    case Backend::Null:
        return std::make_unique<NullDesktop>();
    case Backend::Refused:
        break;
    }
    std::fprintf(stderr, "%s\n", choice.message.c_str());
    return nullptr;
}

}  // namespace

int PictavanRunProgram(int argc, char** argv) {
    ShareOneHeap();
    const PlatformChoice choice = ChoosePlatform(ReadSessionEnvironment());
    if (!choice.qtPlatform.empty()) qputenv("QT_QPA_PLATFORM", choice.qtPlatform.c_str());
    const std::unique_ptr<IDesktop> desktop = OpenDesktop(choice);
    if (!desktop) return 1;

    TApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(PICTAVAN_APP_ID);
    SetApplicationTitle("Orvik Pictavan v1.1");
    // The bus name is a second mark of a running instance, on every desktop. Without a
    // session bus the program runs all the same, only without the --shot channel.
    DBusInstanceChannel bus(PICTAVAN_APP_ID);
    if (desktop->Instances().OtherInstanceRuns(kRunningTitle) || bus.OtherInstanceRuns(kRunningTitle)) {
        // The running copy shows its window, so the user finds the program they asked for.
        bus.AskRunningInstanceForward();
        ShowMessage(MessageKind::Information, "Você já está executando Orvik Pictavan.");
        return 0;
    }
    SetApplicationTitle(kRunningTitle);
    desktop->Instances().Claim(kRunningTitle);
    bus.ServeShotRequests([] { return Form1 && Form1->AcceptShotRequest(); });
    bus.ServeForwardRequests([] {
        if (Form1) Form1->ComeForward();
    });
    bus.Claim(kRunningTitle);
    desktop->Start();
    app.setQuitOnLastWindowClosed(false);

    const FileLayout files = ChooseFileLayout(CurrentFileLayoutFacts());
    // The only instance now: what a killed run left of a settings write can go.
    RemoveInterruptedWrites(SettingsFilePath(files.settingsFolder));
    // The first shot is as quick as the later ones. Benchmarks switch that off to measure
    // what it adds to the start.
    const bool prepareFirstShot = !qEnvironmentVariableIsSet("PICTAVAN_NO_SHOT_PREPARATION");
    if (CreateForms({&desktop->Screen(), &desktop->PrintKey(), &desktop->Windows(), files.settingsFolder,
                     files.defaultDestination, prepareFirstShot}))
        Form1->show();
    const int result = app.exec();
    FreeForms();
    return result;
}
