#include "sway_tree.h"

#include "sway_ipc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QRect RectOf(const QJsonValue& value) {
    const QJsonObject rect = value.toObject();
    return {rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
            rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt()};
}

std::optional<QJsonObject> FocusedNode(const QJsonObject& node) {
    if (node.value(QStringLiteral("focused")).toBool()) return node;
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
            if (auto focused = FocusedNode(child.toObject())) return focused;
    }
    return std::nullopt;
}

// The focused node when it is a window, tiled or floating.
std::optional<QJsonObject> FocusedWindowNode(const QByteArray& treeJson) {
    std::optional<QJsonObject> focused = FocusedNode(QJsonDocument::fromJson(treeJson).object());
    if (!focused) return std::nullopt;
    const QString type = focused->value(QStringLiteral("type")).toString();
    if (type != QStringLiteral("con") && type != QStringLiteral("floating_con")) return std::nullopt;
    return focused;
}

}  // namespace

std::optional<QByteArray> SwayLayoutTree() { return SwayRequest(kSwayGetTree); }

std::optional<QRect> FocusedWindowFrame(const QByteArray& treeJson) {
    const std::optional<QJsonObject> focused = FocusedWindowNode(treeJson);
    if (!focused) return std::nullopt;
    // As in i3, a node's rect leaves out its title bar, which deco_rect measures.
    QRect frame = RectOf(focused->value(QStringLiteral("rect")));
    frame.setTop(frame.top() - RectOf(focused->value(QStringLiteral("deco_rect"))).height());
    return frame;
}

std::optional<SwayWindow> FocusedWindow(const QByteArray& treeJson) {
    const std::optional<QJsonObject> focused = FocusedWindowNode(treeJson);
    if (!focused) return std::nullopt;
    return SwayWindow{focused->value(QStringLiteral("id")).toInteger(), focused->value(QStringLiteral("pid")).toInteger()};
}
