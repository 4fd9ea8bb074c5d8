#include "time_window.h"

bool TimedShotAllowed(const ShotTimeWindow& window, TimeOfDay now) {
    if (window.start && now < *window.start) return false;
    if (window.end && !(now < *window.end)) return false;
    return true;
}
