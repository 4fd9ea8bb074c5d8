#include "hyprland_window.h"

#include "platform/wayland/output/primary_output.h"
#include "platform/wayland/output/output_cut.h"

#include <QDebug>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>

namespace {

// hyprctl answers at once; a compositor that hangs is not waited for long.
constexpr int kAnswerTimeoutMs = 2000;

// Hyprland's fullscreen state is a bitmask (1 maximized, 2 fullscreen); older releases wrote a bool.
constexpr int kFullscreenBit = 2;

std::optional<QPoint> PairOf(const QJsonValue& value) {
    const QJsonArray pair = value.toArray();
    if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble()) return std::nullopt;
    return QPoint(pair[0].toInt(), pair[1].toInt());
}

bool Fullscreen(const QJsonValue& value) {
    return value.isBool() ? value.toBool() : (value.toInt() & kFullscreenBit) != 0;
}

std::optional<QByteArray> Hyprctl(const QStringList& arguments) {
    QProcess hyprctl;
    hyprctl.start(QStringLiteral("hyprctl"), QStringList{QStringLiteral("-j")} + arguments);
    if (!hyprctl.waitForFinished(kAnswerTimeoutMs)) {
        qWarning().noquote() << "hyprctl" << arguments.join(QLatin1Char(' ')) << "gave no answer:" << hyprctl.errorString();
        hyprctl.kill();
        hyprctl.waitForFinished();
        return std::nullopt;
    }
    if (hyprctl.exitStatus() != QProcess::NormalExit || hyprctl.exitCode() != 0) {
        qWarning().noquote() << "hyprctl" << arguments.join(QLatin1Char(' ')) << "failed:" << hyprctl.readAllStandardError();
        return std::nullopt;
    }
    return hyprctl.readAllStandardOutput();
}

}  // namespace

std::optional<QRect> ActiveWindowFrame(const QByteArray& activeWindowJson, int borderSize) {
    const QJsonObject window = QJsonDocument::fromJson(activeWindowJson).object();
    const std::optional<QPoint> at = PairOf(window.value(QStringLiteral("at")));
    const std::optional<QPoint> size = PairOf(window.value(QStringLiteral("size")));
    if (!at || !size || size->x() <= 0 || size->y() <= 0) return std::nullopt;
    // A fullscreen window is drawn without its border.
    const int border = Fullscreen(window.value(QStringLiteral("fullscreen"))) ? 0 : borderSize;
    return QRect(*at, QSize(size->x(), size->y())).adjusted(-border, -border, border, border);
}

std::optional<int> IntegerOption(const QByteArray& optionJson) {
    const QJsonValue value = QJsonDocument::fromJson(optionJson).object().value(QStringLiteral("int"));
    if (!value.isDouble()) return std::nullopt;
    return value.toInt();
}

std::optional<HyprlandMonitor> PrimaryMonitor(const QByteArray& monitorsJson, const QString& name, QPoint position) {
    std::optional<HyprlandMonitor> atPosition;
    for (const QJsonValue& value : QJsonDocument::fromJson(monitorsJson).array()) {
        const QJsonObject monitor = value.toObject();
        const double scale = monitor.value(QStringLiteral("scale")).toDouble();
        if (scale <= 0) continue;
        const HyprlandMonitor found{{monitor.value(QStringLiteral("x")).toInt(), monitor.value(QStringLiteral("y")).toInt()},
                                    scale};
        if (!name.isEmpty() && monitor.value(QStringLiteral("name")).toString() == name) return found;
        if (found.position == position && !atPosition) atPosition = found;
    }
    return atPosition;
}

std::optional<TRect> HyprlandActiveWindow() {
    const std::optional<QByteArray> window = Hyprctl({QStringLiteral("activewindow")});
    if (!window) return std::nullopt;
    // Without the option the border is taken as none: the window itself is still right.
    const std::optional<QByteArray> border = Hyprctl({QStringLiteral("getoption"), QStringLiteral("general:border_size")});
    const std::optional<QRect> frame = ActiveWindowFrame(*window, border ? IntegerOption(*border).value_or(0) : 0);
    if (!frame) {
        qWarning().noquote() << "Hyprland tells no active window:" << window->left(200);
        return std::nullopt;
    }
    const std::optional<QByteArray> monitors = Hyprctl({QStringLiteral("monitors")});
    const QScreen* primary = PrimaryOutput();
    const std::optional<HyprlandMonitor> monitor =
        monitors ? PrimaryMonitor(*monitors, primary ? primary->name() : QString(),
                                  primary ? primary->geometry().topLeft() : QPoint())
                 : std::nullopt;
    if (!monitor) {
        qWarning() << "Hyprland tells no monitor for the primary screen";
        return std::nullopt;
    }
    return InOutputPixels(*frame, monitor->position, monitor->scale);
}
