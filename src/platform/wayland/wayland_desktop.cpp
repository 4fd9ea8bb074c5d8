#include "wayland_desktop.h"

#include "compositor_loss.h"
#include "compositor_sync.h"
#include "invisible_in_place.h"
#include "platform/tray_host/tray_host_watch.h"
#include "platform/wayland/gnome/gnome_hide_animation.h"
#include "platform/wayland/gnome/gnome_print_key.h"
#include "platform/wayland/gnome/gnome_session.h"
#include "platform/wayland/kwin/kwin_close_animation.h"
#include "platform/wayland/kwin/kwin_focus_return.h"
#include "platform/wayland/output/primary_output.h"
#include "platform/wayland/portal/global_shortcuts_portal.h"
#include "platform/wayland/portal/portal_registry.h"
#include "platform/wayland/sway/sway_focus.h"
#include "wayland_screen_source.h"

#include <QDebug>
#include <QGuiApplication>
#include <QWindow>

#include <chrono>
#include <optional>
#include <thread>
#include <variant>

namespace {

// Print through the desktop's GlobalShortcuts portal, made when first registered: the
// backend exists before the application object, and the session bus may not be taken earlier.
// Where the desktop refuses or has no such portal, the key is not offered and the user binds
// `pictavan --shot` to Print in the desktop's own settings.
class PortalPrintKey : public IHotKey {
public:
    void Register(std::function<void()> onPress, std::function<void(PrintKeyRegistration)> onAnswer) override {
        if (!portal_) portal_ = std::make_unique<GlobalShortcutsPortal>();
        portal_->Register(std::move(onPress), [this, onAnswer = std::move(onAnswer)](PrintKeyRegistration answer) {
            qInfo().noquote() << "Print key through the GlobalShortcuts portal:" << portal_->Detail();
            if (onAnswer) onAnswer(answer);
        });
    }
    void Unregister() override {
        if (portal_) portal_->Unregister();
    }
    void DiscardPendingPresses() override {
        if (portal_) portal_->DiscardPendingPresses();
    }

private:
    std::unique_ptr<GlobalShortcutsPortal> portal_;
};

// GNOME's own screenshot shortcut may hold Print; elsewhere the portal alone decides.
std::unique_ptr<IHotKey> DesktopPrintKey() {
    if (OnGnome()) return std::make_unique<GnomePrintKey>();
    return std::make_unique<PortalPrintKey>();
}

class WaylandWindows : public IWindowSystem {
public:
    explicit WaylandWindows(WaylandScreenSource& screen) : screen_(screen) {}

    // Qt's tray speaks StatusNotifierItem on Wayland: there is a tray while a watcher with a
    // host is on the session bus (none on GNOME without the AppIndicator extension).
    bool TrayAvailable() override { return tray_.TrayAvailable(); }
    void WatchForTray(std::function<void()> trayMayHaveCome) override {
        tray_.WatchForTray(std::move(trayMayHaveCome));
    }
    // Wayland does not let a program place its windows.
    bool PlacesWindows() override { return false; }
    // The compositor has handled the unmap once it answers a round trip sent after it; the
    // next picture it renders, which the portal copies, is without the window, unless the
    // shell animates the window out (GNOME), which is waited for. A screen cast sends that
    // picture as a new frame.
    void WaitUntilHidden(WId) override {
        const auto hidden = std::chrono::steady_clock::now();
        WaitUntilCompositorCaughtUp();
        if (onGnome_) std::this_thread::sleep_until(hidden + GnomeHideAnimationTime());
        screen_.ScreenChanged();
    }
    void MarkMapsNormal(WId) override {}
    // KWin draws a window that goes away for a moment longer, through its closing animation.
    // The window shown again is a new one to KWin, opaque and animated as any.
    void SetSeeThrough(WId, bool seeThrough) override {
        if (seeThrough && Running() == Compositor::KWin) LeaveOutOfKWinCloseAnimation();
    }
    // sway and KWin focus a window they map whatever it asks, and let the focus be given
    // back; GNOME's mutter does not, and is spared the map instead (MakeInvisibleInPlace).
    void KeepFocusWhereItIs() override {
        std::visit([](auto& desktop) { desktop.KeepFocusWhereItIs(); }, FocusReturn());
    }
    // mutter focuses every window it maps: there a window that did not have the focus stays
    // mapped through the shot, drawn transparent.
    bool MakeInvisibleInPlace(WId window) override {
        QWindow* shown = onGnome_ ? WindowOf(window) : nullptr;
        if (!shown || !invisible_.MakeInvisible(*shown)) return false;
        screen_.ScreenChanged();
        return true;
    }
    void EndInvisibleInPlace(WId window) override {
        if (QWindow* shown = WindowOf(window)) invisible_.EndInvisible(*shown);
    }
    // xdg-shell asks the compositor to minimise but has no state that says so.
    bool ReportsMinimised() override { return false; }
    // Wayland names no primary output: the program's own rule says which.
    QScreen* PrimaryScreen() override { return PrimaryOutput(); }

private:
    // Nothing to do where the compositor does not tell which window has the focus.
    struct NoFocusReturn {
        void KeepFocusWhereItIs() {}
    };
    using FocusReturns = std::variant<NoFocusReturn, SwayFocusReturn, KWinFocusReturn>;

    // Asked at the first shot: the session bus, where KWin is looked for, is not taken earlier.
    Compositor Running() {
        if (!compositor_) compositor_ = RunningCompositor();
        return *compositor_;
    }

    FocusReturns& FocusReturn() {
        if (!focusReturn_) {
            switch (Running()) {
            case Compositor::Sway:
                focusReturn_.emplace(std::in_place_type<SwayFocusReturn>);
                break;
            case Compositor::KWin:
                focusReturn_.emplace(std::in_place_type<KWinFocusReturn>);
                break;
            default:
                focusReturn_.emplace(std::in_place_type<NoFocusReturn>);
            }
        }
        return *focusReturn_;
    }

    static QWindow* WindowOf(WId id) {
        for (QWindow* window : QGuiApplication::allWindows())
            if (window->handle() && window->winId() == id) return window;
        return nullptr;
    }

    WaylandScreenSource& screen_;
    InvisibleInPlace invisible_;
    const bool onGnome_ = OnGnome();  // the session's desktop does not change while we run
    TrayHostWatch tray_;
    std::optional<Compositor> compositor_;
    std::optional<FocusReturns> focusReturn_;
};

// Wayland shows a program no other program's windows: the running instance is found by its
// name on the session bus, which the start-up checks on every desktop.
class NoInstanceCheck : public IInstanceChannel {
public:
    bool OtherInstanceRuns(const std::string&) override { return false; }
    void Claim(const std::string&) override {}
};

}  // namespace

struct WaylandDesktop::Parts {
    WaylandScreenSource screen;
    std::unique_ptr<IHotKey> printKey = DesktopPrintKey();
    WaylandWindows windows{screen};
    NoInstanceCheck instances;
};

WaylandDesktop::WaylandDesktop(QString applicationId)
    : parts_(std::make_unique<Parts>()), applicationId_(std::move(applicationId)) {
    EndWithStatus1WhenTheCompositorGoes();
}
WaylandDesktop::~WaylandDesktop() = default;

IScreenSource& WaylandDesktop::Screen() { return parts_->screen; }
IHotKey& WaylandDesktop::PrintKey() { return *parts_->printKey; }
IWindowSystem& WaylandDesktop::Windows() { return parts_->windows; }
IInstanceChannel& WaylandDesktop::Instances() { return parts_->instances; }

// Portals before 1.19 have no registry; a refusal is logged by the call, and the program
// goes on without an id either way.
// GNOME grants the Screenshot portal only to a program with a window in focus. Its indicator
// in every frame of an open cast would be in the shots, and tell the user all day that the
// screen is shared: the cast is open only for the timed shots from the tray. Mutter copies every
// frame it draws into an open cast (twice the compositor's work on a busy screen): paused between
// shots, it copies only the frame a shot takes.
void WaylandDesktop::Start() {
    RegisterWithPortal(QDBusConnection::sessionBus(), applicationId_);
    if (OnGnome()) {
        parts_->screen.AskScreenshotGrantFirst(applicationId_);
        parts_->screen.PauseCastBetweenShots();
    }
    if (CastIndicatorInFrames()) parts_->screen.OpenCastOnlyForUnattendedShots();
}
