// Tells the portal which application we are. A program outside a sandbox has no id the portal
// can see, and newer portals refuse some interfaces (GlobalShortcuts) to a program without
// one. Older portals (before 1.19) have no registry: then there is nothing to do.
//
// The registration must be the first thing this connection asks of the portal, so it is
// sent at start-up, before any other portal call.
#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>

enum class RegistryAnswer { Registered, NotOffered, Failed };

// Registers `applicationId` (the desktop entry's name without ".desktop"). `done`, if given,
// runs once with the answer, on this thread.
void RegisterWithPortal(const QDBusConnection& bus, const QString& applicationId,
                        std::function<void(RegistryAnswer)> done = {});
