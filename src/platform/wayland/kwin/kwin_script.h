// KWin's scripting over D-Bus (org.kde.kwin.Scripting): a script in KWin's JavaScript, loaded
// under a name, run, and kept loaded (its signal handlers with it) until unloaded.
#pragma once

#include <QDBusConnection>
#include <QString>

// Loads `source` under `name` and runs it; true once KWin has run it (KWin answers the run
// when the script's top level has run). A script that did not run is unloaded again.
bool RunKWinScript(const QDBusConnection& bus, const QString& name, const QString& source);
// Unloads the script of that name, without waiting for KWin's answer.
void UnloadKWinScript(const QDBusConnection& bus, const QString& name);
