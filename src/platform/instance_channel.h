// One running instance at a time: how a starting program finds one that already runs.
#pragma once

#include <functional>
#include <string>

class IInstanceChannel {
public:
    virtual ~IInstanceChannel() = default;

    // Does another instance that goes by `name` run on this desktop? On X11 `name` is the
    // title of the hidden application window, compared letter case aside.
    virtual bool OtherInstanceRuns(const std::string& name) = 0;

    // From now on this process is the instance named `name`, until it ends. (On X11 the
    // application window's title already says so.)
    virtual void Claim(const std::string& name) = 0;

    // Asked for a shot by another command (pictavan --shot); answers whether the shot was
    // accepted.
    using ShotRequestHandler = std::function<bool()>;
    // Where the channel carries requests, each one runs `onShotRequest` while this process
    // is the instance. Set it before Claim.
    virtual void ServeShotRequests(ShotRequestHandler onShotRequest) { (void)onShotRequest; }

    // Asked by a start that was refused to bring this instance forward (its window shown).
    using ForwardRequestHandler = std::function<void()>;
    // Where the channel carries requests, each one runs `onForwardRequest` while this process
    // is the instance. Set it before Claim.
    virtual void ServeForwardRequests(ForwardRequestHandler onForwardRequest) { (void)onForwardRequest; }
    // Asks the instance that runs to come forward; returns once it was asked. False where
    // the channel cannot ask.
    virtual bool AskRunningInstanceForward() { return false; }
};
