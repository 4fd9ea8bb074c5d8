// The whole program under test on a Wayland rig: a private copy of the built program in a
// fresh folder (its settings file and shots land there), started and stopped by the test.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <string>

namespace wayland_rig {

class ProgramCopy {
public:
    ProgramCopy();
    ~ProgramCopy();

    // The folder, ending in "/".
    const QString& Folder() const { return folder_; }
    QString SettingsPath() const { return folder_ + QStringLiteral("pictavan.ini"); }
    void WriteSettings(const QByteArray& text) const;
    QByteArray ReadSettings() const;

    // Settings for shots into this folder in `mode` (Full, Window, Cut, Area), starting in the
    // tray or not, with the pointer or not, the Print key notice seen; in `format` (its flag:
    // BMP256, BMPTrue, GIF, JPG), JPEGs at quality 100.
    QByteArray ShotSettings(const char* mode, bool inTray, bool withPointer = false,
                            const char* format = "BMPTrue") const;

    // Starts it in the rig's environment, with `changes` on top.
    void Start(const QProcessEnvironment& changes = {});
    bool Running() { return process_.state() == QProcess::Running; }
    qint64 Pid() const { return process_.processId(); }
    // Its exit code once it has ended by itself (-1 after a crash), or nothing in time.
    std::optional<int> WaitForExit();
    // Everything the program has written so far.
    std::string Output();

    // Runs this copy once more with `arguments` (e.g. --shot) and returns its exit code.
    int RunAgain(const QStringList& arguments) const;

    // The shot file `name` of this folder once it is whole, read by Qt's own reader; null
    // when it did not come in time.
    QImage WaitForShot(const QString& name) const;

    // The copied program.
    QString Program() const { return folder_ + QStringLiteral("pictavan"); }

private:
    QTemporaryDir temp_;
    QString folder_;
    QProcess process_;
    std::string output_;
};

}  // namespace wayland_rig
