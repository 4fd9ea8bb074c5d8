#include "sway_focus.h"

#include "sway_ipc.h"
#include "sway_tree.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <optional>

namespace {

// sway maps and focuses a window within a frame or two of its first commit.
constexpr int kFocusWaitMs = 1000;

}  // namespace

void SwayFocusReturn::KeepFocusWhereItIs() {
    StopWaiting();
    const std::optional<QByteArray> tree = SwayLayoutTree();
    const std::optional<SwayWindow> focused = tree ? FocusedWindow(*tree) : std::nullopt;
    if (!focused || focused->pid == QCoreApplication::applicationPid()) return;
    const QByteArray command = "[con_id=" + QByteArray::number(focused->id) + "] focus";
    waiting_ = std::make_unique<QObject>();
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, waiting_.get(), [this, command](QWindow* window) {
        if (!window) return;
        SwayRequest(kSwayRunCommand, command);
        StopWaiting();
    });
    QTimer::singleShot(kFocusWaitMs, waiting_.get(), [this] { StopWaiting(); });
}

// Called from the wait's own connections too: the object goes once they have returned.
void SwayFocusReturn::StopWaiting() {
    if (waiting_) waiting_.release()->deleteLater();
}
