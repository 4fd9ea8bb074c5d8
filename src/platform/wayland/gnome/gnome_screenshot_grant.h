// GNOME 48 asks "Allow … to Take Screenshots?" at a program's first Screenshot portal call,
// and shows that dialog only while a window of the program has the focus: a first call from
// the tray or from a timer fails after about 25 s. So the grant is asked for while the user is
// at the program: one call as soon as a window of ours has the focus, its picture dropped,
// where the permission store holds no grant for the program yet.
#pragma once

#include "platform/wayland/portal/screenshot_portal.h"

#include <QObject>
#include <QString>

#include <functional>

class GnomeScreenshotGrant : public QObject {
public:
    explicit GnomeScreenshotGrant(QString applicationId);

    // Asks for the grant where it is missing, once a window of ours has the focus (now, or
    // when it comes), then runs `then`; runs `then` at once where nothing is to be asked.
    // Asked once a run.
    void AskWhileFocused(ScreenshotPortal& portal, std::function<void()> then);

private:
    bool Granted() const;

    QString applicationId_;
    bool asked_ = false;
};
