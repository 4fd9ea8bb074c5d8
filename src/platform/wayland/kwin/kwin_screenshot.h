// The active window, frame included, or one output, through KWin's org.kde.KWin.ScreenShot2
// interface (Plasma 5.24 and later), with the pointer drawn in when asked. KWin answers only
// programs whose installed desktop entry lists the interface in X-KDE-DBUS-Restricted-Interfaces.
// The pixels come raw through a pipe we hand over; the answer comes asynchronously.
#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QString>
#include <QVariantList>

#include <functional>

struct WindowPicture {
    QImage image;     // null on failure
    QString failure;  // what went wrong (for the log); empty on success
    QString errorName;  // the D-Bus error KWin answered with, when it did

    // KWin does not answer this program: no installed desktop entry allows it.
    bool Refused() const { return errorName == QStringLiteral("org.kde.KWin.ScreenShot2.Error.NoAuthorized"); }
};

class KWinScreenshot {
public:
    struct Options {
        bool includeDecoration = true;  // title bar and frame (KWin adds the shadow around them)
        bool includeCursor = false;
    };
    using Done = std::function<void(const WindowPicture&)>;

    explicit KWinScreenshot(QDBusConnection bus = QDBusConnection::sessionBus(), int timeoutMs = 5000);

    // Takes the picture; `done` runs once on this thread, after the call has returned. A failed
    // or short answer never gives a picture.
    void CaptureActiveWindow(const Options& options, Done done);
    // The output named `outputName` (as the compositor names it), in its own pixels.
    void CaptureScreen(const QString& outputName, const Options& options, Done done);
    // Whether KWin answers this program, asked without taking a picture; `answered` runs once,
    // after the call has returned. No KWin, or no ScreenShot2 in it, counts as a refusal.
    void AskAllowed(std::function<void(bool allowed)> answered);

private:
    void Capture(const QString& method, QVariantList leadingArguments, const Options& options, Done done);

    QDBusConnection bus_;
    int timeoutMs_;
};

// Cuts off the edges of `image` in which no pixel is opaque: the drop shadow KWin captures
// around a decorated window. Rounded frame corners do not matter, the rest of their edge is
// opaque. Returns `image` as it is when it has no opaque pixel.
QImage WithoutShadow(const QImage& image);
