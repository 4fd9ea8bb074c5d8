// The picture a portal answers with is a file named by a URI. It is read at once, before a
// later call (ours or another program's) can overwrite it: the wlr backend writes every shot
// to the same file. A file that the call itself wrote is removed after reading: it was made
// only for us, and the KDE backend would otherwise leave one more picture in the user's
// pictures folder on every shot. A file that existed before the call is left alone.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QUrl>

struct PortalPicture {
    QImage image;   // null when the file could not be read
    QString error;  // why not, for the log (not shown to the user)
};

// Reads the picture at `uri`; removes its file when it was written at or after
// `callStarted`.
PortalPicture TakePortalPicture(const QUrl& uri, const QDateTime& callStarted);
