// What the tests on the sway rig share: running a tool and reading its output, the
// compositor's own grab (grim) of an output, comparing a picture with the known background,
// and polling with a time-out.
#pragma once

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace wayland_rig {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::milliseconds;

// Generous: the machines that run the suite are shared and often loaded.
inline constexpr Milliseconds kWaitTimeout = 20s;

struct ToolResult {
    int status = -1;  // exit code; -1 when the tool did not run or did not end
    QByteArray output;
    QByteArray errors;
};
ToolResult RunTool(const QString& program, const QStringList& arguments, Milliseconds timeout = kWaitTimeout);

// Calls `done` every few milliseconds, with the event loop running in between, until it
// answers true or `timeout` passes; its last answer.
bool PollUntil(const std::function<bool()>& done, Milliseconds timeout = kWaitTimeout);

// grim's picture of the whole layout (PPM, so nothing is lost), the pointer drawn in when
// asked; null when grim failed.
QImage GrimPicture(bool withPointer = false);

// The first pixel of `area` where `picture` (placed with its top-left at the output's
// origin) differs from the known background, as "x,y: got RRGGBB, want RRGGBB"; nothing
// when all agree.
std::optional<std::string> FirstDifference(const QImage& picture, const QRect& area);

// Moves and clicks through the virtual-pointer client (its path in PICTAVAN_VIRTUAL_POINTER),
// e.g. {"move", "100", "200", "click", "left"}. True when every action was sent. Events of
// this process are handled meanwhile, so its own windows see the pointer.
bool Pointer(const QStringList& actions);

// The programs' windows sway shows, as nodes of its layout tree.
QList<QJsonObject> Windows();
// Their titles.
QStringList WindowTitles();
// The first window of that title, or nothing.
std::optional<QJsonObject> WindowTitled(const QString& title);
// Where a window lies in the layout, from its node.
QRect RectOf(const QJsonObject& window);

// The StatusNotifierItems the watcher on the session bus knows (the icons in the tray).
QStringList TrayItems();

// A real StatusNotifierItem host on the rig's bus: waybar showing only its tray, which also
// keeps the StatusNotifierWatcher. Gone with the object, and the tray with it.
class TrayHost {
public:
    TrayHost();
    ~TrayHost();

    // The host is registered with the watcher: programs started now find a tray.
    bool Ready() const { return ready_; }
    std::string Output();

private:
    QTemporaryDir folder_;
    QProcess bar_;
    bool ready_ = false;
};


// The messages of the session bus that match `rules` (dbus-monitor's match rules), from its
// making on, as dbus-monitor prints them.
class BusWatch {
public:
    explicit BusWatch(const QStringList& rules);
    ~BusWatch();
    // Listening: dbus-monitor has said that it gave up its name.
    bool Listening() const { return listening_; }
    // Everything seen so far.
    const QByteArray& Output();
    // How many method calls of `member` were seen.
    int Calls(const QString& member);

private:
    QProcess monitor_;
    QByteArray output_;
    bool listening_ = false;
};

}  // namespace wayland_rig
