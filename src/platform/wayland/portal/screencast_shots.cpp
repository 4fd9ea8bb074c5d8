#include "screencast_shots.h"

#include "platform/wayland/output/primary_output.h"
#include "pipewire_frames.h"
#include "platform/wayland/output/output_cut.h"
#include "screencast_portal.h"

#include <QGuiApplication>
#include <QScreen>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

void Log(const QString& what) { std::fprintf(stderr, "pictavan: screen cast: %s\n", qPrintable(what)); }

bool ShowsPrimaryOutput(const ScreenCastPortal::Stream& stream) {
    const QScreen* primary = PrimaryOutput();
    return ShowsPrimaryOutput(stream.position, stream.size, primary ? std::optional<QRect>(primary->geometry()) : std::nullopt,
                              primary ? primary->devicePixelRatio() : 1.0);
}

}  // namespace

ScreenCastShots::ScreenCastShots() {
    busyCheck_.setInterval(kBusyCheck);
    connect(&busyCheck_, &QTimer::timeout, this, &ScreenCastShots::PauseIfBusy);
}
ScreenCastShots::~ScreenCastShots() = default;

void ScreenCastShots::Prepare(const UnattendedPictures& wanted) {
    if (!portal_) {
        // The bus is taken only now: the application object exists once a window shows.
        portal_ = std::make_unique<ScreenCastPortal>();
        connect(portal_.get(), &ScreenCastPortal::Closed, this, [this] {
            Log(QStringLiteral("the desktop ended the session"));
            Drop();
        });
    }
    if (!tokenLoaded_) {
        token_ = wanted.permission;
        tokenLoaded_ = true;
    }
    keep_ = wanted.keep;
    mayReopen_ = true;
    const bool modeChanged = pointerWanted_ != wanted.pointer;
    pointerWanted_ = wanted.pointer;
    if (refused_ || otherMonitor_) return;
    if (opening_ && !modeChanged) return;
    if (frames_ && streamPointer_ == pointerWanted_) return;
    // Idle, only a first grant is worth a session now; the kept one waits to be expected.
    if (Idle() && !token_.empty()) {
        if (frames_) Drop();
        return;
    }
    Open(true);
}

void ScreenCastShots::CloseWhileNotExpected() { closeWhileNotExpected_ = true; }

void ScreenCastShots::SetExpected(bool expected) {
    expected_ = expected;
    if (!closeWhileNotExpected_ || !portal_) return;
    if (!expected) {
        // A first grant being asked for is left to its dialog: its session closes once granted.
        if (frames_ || (opening_ && !askingFirstGrant_)) {
            Log(QStringLiteral("closed until timed shots are expected"));
            opening_ = false;
            Drop();
        }
        return;
    }
    // Never a dialog here: without a kept grant the shots take their pictures another way.
    if (frames_ || opening_ || refused_ || otherMonitor_ || token_.empty()) return;
    Open(false);
}

void ScreenCastShots::Open(bool mayAsk) {
    frames_.reset();  // the session it streams from ends now
    opening_ = true;
    const bool withToken = !token_.empty();
    askingFirstGrant_ = !withToken;
    const bool pointer = pointerWanted_;
    portal_->Open({.restoreToken = QString::fromStdString(token_), .includePointer = pointer},
                  [this, mayAsk, withToken, pointer](ScreenCastPortal::Stream stream) {
                      opening_ = false;
                      if (!stream.failure.isEmpty()) {
                          Log(stream.failure);
                          OpenFailed(mayAsk, withToken, stream.refused);
                      } else if (!ShowsPrimaryOutput(stream)) {
                          OtherMonitor(stream.pipeWireFd);
                      } else {
                          Opened(mayAsk, withToken, pointer, stream.pipeWireFd, stream.nodeId, stream.restoreToken);
                      }
                  });
}

void ScreenCastShots::OpenFailed(bool mayAsk, bool withToken, bool refused) {
    if (withToken && mayAsk && !askedAgain_) {
        // The kept grant no longer opens a session: the user is asked again, once.
        askedAgain_ = true;
        token_.clear();
        Open(true);
        return;
    }
    if (refused && !withToken) refused_ = true;
}

// The shots are of the primary output; a frame of another one would be a wrong picture.
void ScreenCastShots::OtherMonitor(int pipeWireFd) {
    Log(QStringLiteral("the desktop gave a monitor other than the primary one; shots go through the Screenshot portal"));
    ::close(pipeWireFd);
    portal_->Close();
    otherMonitor_ = true;
}

void ScreenCastShots::Opened(bool mayAsk, bool withToken, bool pointer, int pipeWireFd, std::uint32_t nodeId,
                             const QString& restoreToken) {
    QString failure;
    frames_ = PipeWireFrames::Connect(pipeWireFd, nodeId, &failure);
    if (!frames_) {
        Log(failure);
        portal_->Close();
        OpenFailed(mayAsk, withToken, false);
        return;
    }
    streamPointer_ = pointer;
    changed_ = false;
    framesAtCheck_ = 0;
    if (pauseBetweenShots_) busyCheck_.start();
    mayReopen_ = true;
    if (!restoreToken.isEmpty() && restoreToken.toStdString() != token_) {
        token_ = restoreToken.toStdString();
        if (keep_) keep_(token_);
    }
    // A first grant while no shots are expected: the token is what was wanted of it.
    if (Idle()) {
        Log(QStringLiteral("granted; closed until timed shots are expected"));
        Drop();
    }
}

void ScreenCastShots::PauseBetweenShots() {
    pauseBetweenShots_ = true;
    if (frames_) busyCheck_.start();
}

// A frame still being read into a shot is left alone: the next check pauses.
void ScreenCastShots::PauseIfBusy() {
    if (!frames_ || frames_->Paused()) return;
    const std::uint64_t seen = frames_->FramesSeen();
    if (seen - framesAtCheck_ > kBusyFrames && *framesInUse_ == 0) frames_->Pause();
    framesAtCheck_ = seen;
}

void ScreenCastShots::Drop() {
    busyCheck_.stop();
    frames_.reset();  // a frame still being read keeps the stream until it is done
    portal_->Close();
}

void ScreenCastShots::ReopenQuietly() {
    if (!portal_ || opening_ || refused_ || otherMonitor_ || token_.empty() || !mayReopen_) return;
    mayReopen_ = false;
    Open(false);
}

void ScreenCastShots::ScreenChanged() {
    if (!frames_) return;
    changedAt_ = frames_->FramesSeen();
    changedTime_ = std::chrono::steady_clock::now().time_since_epoch();
    changed_ = true;
}

StreamFrame ScreenCastShots::Take(bool pointer) {
    if (Idle()) return {};
    if (!frames_) {
        ReopenQuietly();
        return {};
    }
    if (pointer != streamPointer_) return {};
    std::uint64_t newerThan = changed_ ? changedAt_ : 0;
    std::optional<std::chrono::nanoseconds> madeAfter = newerThan ? std::optional(changedTime_) : std::nullopt;
    const std::chrono::milliseconds settle = newerThan ? kSettleAfterChange : std::chrono::milliseconds{};
    changed_ = false;
    if (pauseBetweenShots_ && frames_->Paused()) {
        // The frame held from before the pause may be old: only one made since the resume shows
        // the screen of now; the compositor makes one at once.
        const PipeWireFrames::Resumed resumed = frames_->Resume();
        newerThan = std::max(newerThan, resumed.framesSeen);
        madeAfter = resumed.at;
    }
    // A frame drawn after the change shows it, where the frames say when they were drawn; the
    // stream's frames come in order, so frames counted after it are waited for as well.
    std::shared_ptr<PipeWireFrames::Lease> lease = frames_->Hold(kFrameBound, newerThan, settle, madeAfter);
    if (!lease) {
        if (frames_->Broken()) {
            Log(QStringLiteral("the stream ended"));
            Drop();
            ReopenQuietly();
        }
        return {};
    }
    QImage pixels = lease->View();
    // The copy into the shot reads B, G, R, X; another layout is converted here, off the stream.
    if (pixels.format() != QImage::Format_RGB32 && pixels.format() != QImage::Format_ARGB32) {
        QImage converted = pixels.convertToFormat(QImage::Format_RGB32);
        return {std::move(converted), {}};
    }
    // The lease ends before the stream (members go in reverse): the frame's memory is the
    // stream's. The stream is not paused while the shot reads the frame.
    struct Held {
        std::shared_ptr<PipeWireFrames> frames;
        std::shared_ptr<PipeWireFrames::Lease> lease;
        std::shared_ptr<std::atomic<int>> inUse;
        ~Held() {
            lease.reset();
            --*inUse;
        }
    };
    auto held = std::make_shared<Held>();
    held->frames = frames_;
    held->lease = std::move(lease);
    held->inUse = framesInUse_;
    ++*framesInUse_;
    return {std::move(pixels), std::move(held)};
}
