// The running-instance channel on the session D-Bus: the instance owns the application id
// as its bus name and serves two methods there: Shot, which answers whether the shot was
// accepted, and ComeForward, which a refused second start calls. Without a session bus there is no channel: no other instance is seen and none
// is served.
#pragma once

#include "platform/instance_channel.h"

#include <QObject>
#include <QString>

#include <memory>

class DBusInstanceChannel : public IInstanceChannel {
public:
    explicit DBusInstanceChannel(QString applicationId);
    ~DBusInstanceChannel() override;

    // Another process owns the bus name (the `name` of the other channels is not used: the
    // application id names the instance on the bus).
    bool OtherInstanceRuns(const std::string& name) override;
    // Takes the bus name and serves the method. When another process took the name in the
    // meantime, this instance runs without the channel.
    void Claim(const std::string& name) override;
    void ServeShotRequests(ShotRequestHandler onShotRequest) override;
    void ServeForwardRequests(ForwardRequestHandler onForwardRequest) override;
    bool AskRunningInstanceForward() override;

private:
    QString applicationId_;
    ShotRequestHandler onShotRequest_;
    ForwardRequestHandler onForwardRequest_;
    std::unique_ptr<QObject> service_;
};
