// A ScreenCast portal session on one monitor, for pictures without a dialog or a flash on
// every shot: the desktop asks the user once, and with persist_mode=2 hands out a restore
// token that opens the next session (in a later run too) without asking again. The session
// ends in a PipeWire remote and the node of the monitor's stream (pipewire_frames.h reads
// it). Every answer comes asynchronously.
#pragma once

#include "portal_session.h"

#include <QDBusConnection>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class ScreenCastPortal : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString restoreToken;         // from an earlier session; empty the first time
        bool includePointer = false;  // the pointer drawn into the frames, or left out
    };
    struct Stream {
        QString failure;           // empty on success
        bool refused = false;      // the user or the desktop said no (not a fault)
        int pipeWireFd = -1;       // the remote; the receiver owns and closes it
        quint32 nodeId = 0;        // the monitor's stream on that remote
        std::optional<QPoint> position;  // of the monitor in the layout, when the portal says
        std::optional<QSize> size;       // of the monitor, when the portal says
        QString restoreToken;      // keep it for the next session; empty when none came
    };
    using Opened = std::function<void(Stream)>;

    // `timeoutMs` bounds each portal call; the desktop may show the user a dialog meanwhile.
    explicit ScreenCastPortal(QDBusConnection bus = QDBusConnection::sessionBus(), int timeoutMs = 120000,
                              QObject* parent = nullptr);
    ~ScreenCastPortal() override;

    // Opens a session on one monitor. `opened` runs once, on this thread, after Open has
    // returned. An Open while one is under way or open closes that one first.
    void Open(const Request& request, Opened opened);
    // Ends the session; answers still to come are dropped. Safe when nothing is open.
    void Close();

signals:
    // The desktop ended the open session (the user revoked it, the screen went away).
    void Closed();

private slots:
    void OnSessionClosed();

private:
    // Calls a method of the session; anything but a grant ends the opening with no stream.
    void Call(const QString& method, const QVariantList& arguments, PortalSession::Granted granted);
    void SelectSources(const Request& request);
    void Start();
    void OpenPipeWireRemote(Stream stream);
    void Conclude(Stream stream);

    void WatchClosed(bool watch);

    PortalSession session_;
    Opened opened_;
    QString watchedHandle_;
};
