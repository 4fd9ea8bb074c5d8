// What the GNOME benchmarks share: Print pressed through Mutter's RemoteDesktop, the settings
// that keep the program's screen cast open, and waiting for the program to be ready.
#pragma once

#include "program_in_tray.h"

#include <QString>
#include <QVariantList>

#include <string>

// One RemoteDesktop session for all presses: a session of its own per press would time the
// session's start too. It shows GNOME's sharing indicator while it lives, so it is opened only
// once the program's cast was seen to open.
class RemoteKeyboard {
public:
    RemoteKeyboard();
    ~RemoteKeyboard();
    RemoteKeyboard(const RemoteKeyboard&) = delete;
    RemoteKeyboard& operator=(const RemoteKeyboard&) = delete;
    bool Usable() const { return started_; }

    // Down and up; the moment the key went down.
    BenchClock::time_point Press(unsigned keysym);

private:
    bool Call(const QString& method, const QVariantList& arguments = {});

    QString session_;
    bool started_ = false;
};

// The settings lines that give the program the rig's kept cast grant and, with `timer`, arm
// the timer for longer than any run: the cast is open, and no timed shot comes between presses.
std::string CastSettings(bool timer);

// What the program has written to its output so far.
std::string Output(const ProgramInTray& program);

// Has the program bound Print through the portal?
bool PrintBound(const ProgramInTray& program);

// The program in the tray with its shortcut bound; with `timer`, its cast open too.
bool ReadyInTray(ProgramInTray& program, bool timer);
