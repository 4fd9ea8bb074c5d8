// A picture of the whole desktop through the Screenshot portal, asked without a dialog
// (interactive=false), or of what the user picks in the desktop's dialog (interactive=true).
// The answer comes asynchronously: the picture, or a message in Portuguese for the user that
// says why there is none. A refused or failed call never gives a picture (no black or empty
// shot).
#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QString>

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

class ScreenshotPortal {
public:
    using Done = std::function<void(const DesktopPicture&)>;

    // The session bus, taken when first needed (the application object may not exist yet).
    explicit ScreenshotPortal(int timeoutMs = kDefaultTimeoutMs);
    ScreenshotPortal(QDBusConnection bus, int timeoutMs = kDefaultTimeoutMs);

    // Asks for the picture; `done` runs once on this thread, after Take has returned. With
    // `userPicks` the desktop asks the user what to take (a window, an area) in a dialog.
    void Take(Done done, bool userPicks = false);

    // Long enough for a portal that asks the user first.
    static constexpr int kDefaultTimeoutMs = 60000;

private:
    std::optional<QDBusConnection> bus_;
    int timeoutMs_;
};
