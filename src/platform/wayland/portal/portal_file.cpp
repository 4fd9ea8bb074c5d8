/*
 * Decodes the local file a portal names into an image or an error text, then deletes it if its
 * time fits the call.
 */
#include "portal_file.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

// File times may be coarser than the clock (whole seconds on some file systems).
constexpr qint64 kFileTimeSlackMs = 1000;

// A file stamped 12:00:00.000 for a call begun at 12:00:00.700 gives 700, within the slack; a
// later stamp gives a negative number and passes too.
bool WrittenForThisCall(const QFileInfo& file, const QDateTime& callStarted) {
    return file.lastModified().msecsTo(callStarted) <= kFileTimeSlackMs;
}

}  // namespace

PortalPicture TakePortalPicture(const QUrl& uri, const QDateTime& callStarted) {
    if (!uri.isLocalFile()) return {{}, QStringLiteral("not a local file: %1").arg(uri.toString())};
    const QString path = uri.toLocalFile();
    const QFileInfo file(path);
    // isFile follows links, so links have to be ruled out separately.
    if (file.isSymLink() || !file.isFile()) return {{}, QStringLiteral("not a regular file: %1").arg(path)};

    QImageReader reader(path);
    reader.setAutoTransform(false);
    PortalPicture picture{reader.read(), {}};
    if (picture.image.isNull()) picture.error = QStringLiteral("%1: %2").arg(path, reader.errorString());

    if (WrittenForThisCall(file, callStarted)) QFile::remove(path);
    return picture;
}
