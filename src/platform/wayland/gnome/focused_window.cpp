#include "focused_window.h"

#include <QGuiApplication>
#include <QWindow>

#include <memory>

void WhenAWindowOfOursHasTheFocus(QObject* context, std::function<void()> then) {
    if (QGuiApplication::focusWindow()) {
        then();
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, context,
                                   [connection, then = std::move(then)](QWindow* window) {
                                       if (!window) return;
                                       QObject::disconnect(*connection);
                                       then();
                                   });
}
