// A picture of the whole desktop through the Screenshot portal, asked without a dialog
// (interactive=false), or of a window: the active one where the portal offers that target
// (version 3 and later), else the one the user picks in the desktop's dialog (interactive=true).
// The answer comes asynchronously: the picture, or a message in Portuguese for the user that
// says why there is none. A refused or failed call never gives a picture (no black or empty
// shot).
#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

struct DesktopPicture {
    QImage image;     // the whole output layout; null on failure
    QString failure;  // for the user; empty on success
};

namespace portal_messages {
// What the user reads when there is no picture.
inline const QString kNoPortal = QStringLiteral(
    "Não foi possível capturar a tela: o portal de captura de tela (xdg-desktop-portal) não está disponível nesta "
    "sessão.");
inline const QString kRefused = QStringLiteral("Não foi possível capturar a tela: a captura foi recusada.");
inline const QString kNoAnswer = QStringLiteral("Não foi possível capturar a tela: o portal não respondeu.");
inline const QString kFailed = QStringLiteral("Não foi possível capturar a tela: o portal de captura de tela falhou.");
}  // namespace portal_messages

// What the portal says it offers: its version and, from version 3, the targets it can take.
struct ScreenshotOffer {
    uint version = 0;           // 0 when the portal did not say
    uint availableTargets = 0;  // a bitmask of ScreenshotTarget
};
enum ScreenshotTarget : uint { kTargetScreen = 1, kTargetWindow = 2, kTargetArea = 4, kTargetActiveWindow = 8 };

// The options of a Screenshot call: the whole desktop without a dialog; for `window`, the
// active window where the portal offers it, else a window the user picks.
QVariantMap ScreenshotOptions(bool window, const ScreenshotOffer& offer);

class ScreenshotPortal {
public:
    using Done = std::function<void(const DesktopPicture&)>;

    // The session bus, taken when first needed (the application object may not exist yet).
    explicit ScreenshotPortal(int timeoutMs = kDefaultTimeoutMs);
    ScreenshotPortal(QDBusConnection bus, int timeoutMs = kDefaultTimeoutMs);

    // Asks for the picture; `done` runs once on this thread, after Take has returned. With
    // `window`, a window's picture (the portal's offer is asked for first, once).
    void Take(Done done, bool window = false);

    // Long enough for a portal that asks the user first.
    static constexpr int kDefaultTimeoutMs = 60000;

private:
    void Call(const QVariantMap& options, Done done);
    void AskOffer(std::function<void()> then);

    std::optional<QDBusConnection> bus_;
    int timeoutMs_;
    std::optional<ScreenshotOffer> offer_;  // asked once, at the first window
};
