// A window system for unit tests: answers as the test sets it and counts the waits.
#pragma once

#include "platform/window_system.h"

class FakeWindowSystem : public IWindowSystem {
public:
    bool TrayAvailable() override { return tray; }
    void WatchForTray(std::function<void()> callback) override { trayMayHaveCome = std::move(callback); }
    bool PlacesWindows() override { return placesWindows; }
    void WaitUntilHidden(WId) override { ++hiddenWaits; }
    void MarkMapsNormal(WId) override { ++markedNormal; }
    bool ReportsMinimised() override { return reportsMinimised; }
    bool MakeInvisibleInPlace(WId) override {
        madeInvisible += invisibleInPlace;
        return invisibleInPlace;
    }
    void EndInvisibleInPlace(WId) override { ++endedInvisible; }

    bool tray = false;
    std::function<void()> trayMayHaveCome;  // what the windows gave WatchForTray
    bool placesWindows = true;
    bool reportsMinimised = true;
    int hiddenWaits = 0;
    int markedNormal = 0;
    bool invisibleInPlace = false;  // what MakeInvisibleInPlace answers
    int madeInvisible = 0;
    int endedInvisible = 0;
};
