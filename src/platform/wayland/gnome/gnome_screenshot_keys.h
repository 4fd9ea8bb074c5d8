// GNOME Shell's own screenshot shortcuts (schema org.gnome.shell.keybindings), read through
// GSettings. While one of them holds Print without modifiers, GNOME keeps the key: a portal
// shortcut on Print is never activated, and one bound meanwhile stays deaf after the key is
// freed until it is bound again.
#pragma once

#include <QString>

#include <functional>

typedef struct _GSettings GSettings;

class GnomeScreenshotKeys {
public:
    // Nothing holds the key where GNOME Shell's schema is not installed.
    GnomeScreenshotKeys();
    ~GnomeScreenshotKeys();
    GnomeScreenshotKeys(const GnomeScreenshotKeys&) = delete;
    GnomeScreenshotKeys& operator=(const GnomeScreenshotKeys&) = delete;

    // The settings key of the screenshot shortcut that holds Print; empty when none does.
    QString EntryHoldingPrint() const;
    // `changed` runs on the GUI thread after any of the shortcuts changed.
    void Watch(std::function<void()> changed);

private:
    GSettings* settings_ = nullptr;
    unsigned long handler_ = 0;
    std::function<void()> changed_;
};

// Where the user frees Print in GNOME Settings, for the entry `entry` holds it in: the
// Keyboard panel's shortcuts, the Screenshots group, that entry by its name in Settings.
QString HowToFreePrint(const QString& entry);
