#include "sway_focus.h"

#include "sway_ipc.h"
#include "sway_tree.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace {

// sway maps and focuses a window within a frame or two of its first commit.
constexpr int kFocusWaitMs = 1000;

}  // namespace

void SwayFocusReturn::Remember() {
    remembered_.reset();
    const std::optional<QByteArray> tree = SwayLayoutTree();
    if (!tree) return;
    const std::optional<SwayWindow> focused = FocusedWindow(*tree);
    if (focused && focused->pid != QCoreApplication::applicationPid()) remembered_ = focused->id;
}

void SwayFocusReturn::ReturnOnceShown() {
    StopWaiting();
    if (!remembered_) return;
    const QByteArray command = "[con_id=" + QByteArray::number(*remembered_) + "] focus";
    remembered_.reset();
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
