// The screen on a Wayland session. Wayland lets no program read the screen: on KWin, where it
// allows this program, every picture comes from KWin itself (compositor_pictures.h); else a
// picture is the newest frame of a ScreenCast session where the user granted one
// (screencast_shots.h), read at once, with the pointer drawn in by the desktop where asked; or
// else it is asked of the Screenshot portal (no dialog), arrives later, and the primary output
// is cut out of it. The active window comes from the compositor too; the pick follows its own
// window's pointer.
#pragma once

#include "compositor_pictures.h"
#include "platform/screen_source.h"
#include "platform/wayland/portal/screencast_shots.h"
#include "platform/wayland/portal/screenshot_portal.h"

#include <memory>

class GnomeScreenshotGrant;

class WaylandScreenSource : public IScreenSource {
public:
    explicit WaylandScreenSource(ScreenshotPortal portal = ScreenshotPortal());
    ~WaylandScreenSource() override;
    WaylandScreenSource(const WaylandScreenSource&) = delete;  // its parts refer to each other
    WaylandScreenSource& operator=(const WaylandScreenSource&) = delete;

    ScreenCapabilities Capabilities() const override;
    // Delivers from the event loop, once the portal has answered: the primary output's
    // picture, or the user's message (Portuguese) when the portal gave none.
    void RequestPicture(const PictureRequest& request, PictureDelivery deliver) override;
    std::optional<TPoint> PointerPosition() override;
    void Sleep(int milliseconds) override;
    void PrepareUnattendedPictures(const UnattendedPictures& wanted) override;
    void SetUnattendedShotsExpected(bool expected) override { cast_.SetExpected(expected); }

    // A window of ours has just gone from the screen.
    void ScreenChanged() { cast_.ScreenChanged(); }
    // On GNOME: the Screenshot portal's grant for `applicationId` is asked for while a window
    // of ours has the focus, before the screen cast's.
    void AskScreenshotGrantFirst(const QString& applicationId);
    // Where the compositor marks every frame of a cast as shared: the cast is open only while
    // unattended shots are expected, and its first grant is asked for while a window of ours
    // has the focus. Every other shot goes through the Screenshot portal.
    void OpenCastOnlyForUnattendedShots();
    // Where the compositor copies every frame into an open cast: the stream is paused between
    // shots, and each shot waits for the first frame made after its resume.
    void PauseCastBetweenShots() { cast_.PauseBetweenShots(); }

private:
    void RequestWholeScreen(PictureDelivery deliver);
    void PrepareCast(const UnattendedPictures& wanted);

    ScreenshotPortal portal_;
    CompositorPictures compositor_;
    ScreenCastShots cast_;
    std::unique_ptr<GnomeScreenshotGrant> screenshotGrant_;
    bool castOnlyForUnattendedShots_ = false;
};
