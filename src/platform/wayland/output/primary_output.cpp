#include "primary_output.h"

#include <QGuiApplication>
#include <QScreen>

#include <tuple>

std::optional<qsizetype> PrimaryOutputIndex(const QList<OutputPlace>& outputs) {
    std::optional<qsizetype> best;
    const auto key = [&](qsizetype i) {
        return std::make_tuple(outputs[i].geometry.top(), outputs[i].geometry.left(), outputs[i].name);
    };
    for (qsizetype i = 0; i < outputs.size(); ++i)
        if (!best || key(i) < key(*best)) best = i;
    return best;
}

QScreen* PrimaryOutput() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<OutputPlace> places;
    for (const QScreen* screen : screens) places.append({screen->name(), screen->geometry()});
    const std::optional<qsizetype> primary = PrimaryOutputIndex(places);
    return primary ? screens[*primary] : nullptr;
}
