// Shots from a ScreenCast session kept open between shots: the desktop asks the user once (and
// with the kept token not even then), and each shot reads the newest frame of the stream,
// without a dialog or a flash. The session is asked for only when the user can see why (a
// window of ours shows); a timed shot never asks for the first time. Where there is no session,
// no frame in time or a session of the other pointer mode, a shot gets nothing here and takes
// its picture another way. So it does for the whole run where the desktop gave a monitor other
// than the primary one (the user picked it): that session is closed and its token not kept.
#pragma once

#include "platform/screen_source.h"

#include <QImage>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class PipeWireFrames;
class ScreenCastPortal;

// A frame read in place: `pixels` stays valid while `keepAlive` lives.
struct StreamFrame {
    QImage pixels;
    std::shared_ptr<void> keepAlive;
};

class ScreenCastShots : public QObject {
public:
    // The longest a shot waits for a frame.
    static constexpr std::chrono::milliseconds kFrameBound{300};
    // After a window of ours was hidden, frames are taken once they have stopped coming for
    // this long: one made before the hide may still arrive after it.
    static constexpr std::chrono::milliseconds kSettleAfterChange{100};

    ScreenCastShots();
    ~ScreenCastShots() override;

    // Opens the session where none of the wanted pointer mode is open (or being opened). The
    // first call brings the kept token; `keep` hears every new one.
    void Prepare(const UnattendedPictures& wanted);

    // From now on the session is open only while unattended shots are expected (where the
    // desktop marks every frame as shared): the first grant is still asked for at Prepare,
    // and its session closed at once when none are expected; later sessions restore with the
    // kept token, never with a dialog. Meanwhile Take gives nothing.
    void CloseWhileNotExpected();
    void SetExpected(bool expected);
    // From now on the stream is paused while the screen is busy (where the compositor copies
    // every frame into an open cast): it runs on while frames come seldom (a calm screen costs
    // the compositor nothing, and a shot takes the newest frame at once), and is paused once
    // more than kBusyFrames came within a kBusyCheck; a shot on a paused stream resumes it and
    // takes the first frame made after that.
    void PauseBetweenShots();
    static constexpr std::uint64_t kBusyFrames = 3;
    static constexpr std::chrono::milliseconds kBusyCheck{1000};
    // The kept token, once Prepare has brought it or a session has given a new one.
    bool HasToken() const { return !token_.empty(); }

    // The screen has just changed (a window of ours went away): the next shot waits, within
    // the bound, for a frame that shows it.
    void ScreenChanged();

    // The newest frame of a session in the asked pointer mode; null when there is none.
    StreamFrame Take(bool pointer);

private:
    void Open(bool mayAsk);
    void Opened(bool mayAsk, bool withToken, bool pointer, int pipeWireFd, std::uint32_t nodeId,
                const QString& restoreToken);
    void OpenFailed(bool mayAsk, bool withToken, bool refused);
    void OtherMonitor(int pipeWireFd);
    void Drop();
    bool Idle() const { return closeWhileNotExpected_ && !expected_; }
    void ReopenQuietly();
    void PauseIfBusy();

    std::unique_ptr<ScreenCastPortal> portal_;
    std::shared_ptr<PipeWireFrames> frames_;
    bool streamPointer_ = false;  // the mode of the open stream
    bool pointerWanted_ = false;
    bool opening_ = false;
    bool askingFirstGrant_ = false;  // the opening under way has no token: the user is asked
    bool refused_ = false;        // the user said no: not asked again in this run
    bool otherMonitor_ = false;   // the session showed another monitor: not opened again in this run
    bool askedAgain_ = false;     // a kept token that did not restore is dropped once
    bool mayReopen_ = false;      // one quiet reopen (with the token) after a lost session
    bool tokenLoaded_ = false;
    bool closeWhileNotExpected_ = false;
    bool expected_ = false;
    bool pauseBetweenShots_ = false;
    QTimer busyCheck_;
    std::uint64_t framesAtCheck_ = 0;
    std::shared_ptr<std::atomic<int>> framesInUse_ = std::make_shared<std::atomic<int>>(0);
    std::string token_;
    std::function<void(const std::string&)> keep_;
    std::uint64_t changedAt_ = 0;  // frames seen when the screen last changed
    std::chrono::nanoseconds changedTime_{};  // and the moment (CLOCK_MONOTONIC)
    bool changed_ = false;
};
