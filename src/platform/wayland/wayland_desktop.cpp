#include "wayland_desktop.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {

// Wayland shows a program no other program's windows; the running instance is found by
// its name on the session bus instead.
class NoWindowTitles : public IWindowSearch {
public:
    bool TopLevelWindowExists(const std::string&) override { return false; }
};

// No global key on a Wayland session (until the GlobalShortcuts portal): the user binds
// `pictavan --shot` to Print in the desktop's own settings. Claims nothing.
class PrintNotOffered : public IHotKey {
public:
    bool Register(std::function<void()>) override { return true; }
    void Unregister() override {}
    void DiscardPendingPresses() override {}
};

}  // namespace

bool WaylandDesktop::SessionIsWayland() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

WaylandDesktop::WaylandDesktop()
    : windowSearch_(std::make_unique<NoWindowTitles>()), hotKey_(std::make_unique<PrintNotOffered>()) {}

WaylandDesktop::~WaylandDesktop() = default;

IWindowSearch& WaylandDesktop::WindowSearch() { return *windowSearch_; }

IHotKey& WaylandDesktop::HotKey() { return *hotKey_; }

void WaylandDesktop::SyncWindows() {
    // Qt sends its queued Wayland requests (a hidden window's unmap) when its event loop runs;
    // user input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
