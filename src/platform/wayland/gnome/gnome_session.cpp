#include "gnome_session.h"

#include <QProcessEnvironment>
#include <QStringList>

bool OnGnome() {
    const QStringList desktops =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(':');
    return desktops.contains(QStringLiteral("GNOME"), Qt::CaseInsensitive);
}

bool CastIndicatorInFrames() {
    return OnGnome() || qEnvironmentVariable("PICTAVAN_CAST_INDICATOR_TEST") == QStringLiteral("1");
}
