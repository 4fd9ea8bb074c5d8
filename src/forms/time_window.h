// When timed shots may be taken: inside an optional window of the day given by a start time,
// an end time or both. Times are whole minutes of the local clock.
#pragma once

#include <compare>
#include <optional>

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    auto operator<=>(const TimeOfDay&) const = default;
};

struct ShotTimeWindow {
    std::optional<TimeOfDay> start;  // included
    std::optional<TimeOfDay> end;    // excluded
};

// True when a timed shot is due at `now`: at or after the start and before the end, each
// only where it is given. The window does not run across midnight: a start at or after
// the end leaves it empty. An end alone lets shots through from midnight up to the end.
bool TimedShotAllowed(const ShotTimeWindow& window, TimeOfDay now);
