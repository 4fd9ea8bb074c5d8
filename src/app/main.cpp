// Orvik Pictavan: start-up. The desktop backend is chosen from the session; one instance at a
// time; the four windows are created in order (settings, main, about, area pick) and the main
// window is shown.
#include "core/program_folder.h"
#include "forms/forms.h"
#include "forms/settings_file.h"
#include "imaging/nearest_halftone.h"
#include "platform/null/null_desktop.h"
#include "platform/x11/x11_desktop.h"
#include "platform_choice.h"
#include "ui/application.h"
#include "ui/message_box.h"

#include <QTimer>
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
    case Backend::Null:
        return std::make_unique<NullDesktop>();
    case Backend::Refused:
        break;
    }
    std::fprintf(stderr, "%s\n", choice.message.c_str());
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const PlatformChoice choice = ChoosePlatform(ReadSessionEnvironment());
    if (!choice.qtPlatform.empty()) qputenv("QT_QPA_PLATFORM", choice.qtPlatform.c_str());
    const std::unique_ptr<IDesktop> desktop = OpenDesktop(choice);
    if (!desktop) return 1;

    TApplication app(argc, argv);
    SetApplicationTitle("Orvik Pictavan v1.1");
    if (desktop->Instances().OtherInstanceRuns(kRunningTitle)) {
        ShowMessage(MessageKind::Information, "Você já está executando Orvik Pictavan.");
        return 0;
    }
    SetApplicationTitle(kRunningTitle);
    desktop->Instances().Claim(kRunningTitle);
    // The only instance now: what a killed run left of a settings write can go.
    RemoveInterruptedWrites(SettingsFilePath(ProgramFolder()));
    app.setQuitOnLastWindowClosed(false);

    if (CreateForms({&desktop->Screen(), &desktop->PrintKey(), &desktop->Windows(), ProgramFolder()}))
        Form1->show();
    // The colour table of the 8-bit shots is made as soon as the start is over (a few
    // milliseconds), so that the first shot is as quick as the later ones.
    QTimer::singleShot(0, [] { NearestHalftoneTable::Get(); });
    const int result = app.exec();
    FreeForms();
    return result;
}
