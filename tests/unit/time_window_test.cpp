// The time window of timed shots: start included, end excluded, no window across midnight,
// and an end time alone letting shots through up to the end.
#include "forms/time_window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Runs TimedShotAllowed over a table of windows, each with the times it must let through and those
// it must refuse. An end of 17:30 allows 17:29 but not 17:30, so a window whose start equals its
// end allows nothing, and neither does one that starts later than it ends.
struct WindowCase {
    const char* what;
    // Start first, then end; a missing one leaves that side open.
    ShotTimeWindow window;
    std::vector<TimeOfDay> shots;
    std::vector<TimeOfDay> none;
};

// Serves the failure messages only, so minutes are not padded: 08:05 prints as 8:5.
std::string Text(TimeOfDay t) { return std::to_string(t.hour) + ":" + std::to_string(t.minute); }

TEST(TimeWindowTest, ShotsFallInsideTheWindowOnly) {
    const WindowCase cases[] = {
        {"no times", {}, {{0, 0}, {8, 29}, {23, 59}}, {}},
        {"start 08:30 only", {TimeOfDay{8, 30}, std::nullopt}, {{8, 30}, {12, 0}, {23, 59}}, {{8, 29}, {0, 0}, {7, 45}}},
        {"08:30 to 17:30", {TimeOfDay{8, 30}, TimeOfDay{17, 30}}, {{8, 30}, {17, 29}, {12, 0}},
         {{8, 29}, {17, 30}, {17, 45}, {18, 10}, {23, 59}, {0, 0}}},
        {"22:00 to 06:00 runs across midnight", {TimeOfDay{22, 0}, TimeOfDay{6, 0}}, {},
         {{22, 0}, {23, 59}, {0, 0}, {5, 59}, {6, 0}, {12, 0}}},
        {"start equals end", {TimeOfDay{10, 0}, TimeOfDay{10, 0}}, {}, {{9, 59}, {10, 0}, {10, 1}}},
        {"end 17:30 only", {std::nullopt, TimeOfDay{17, 30}}, {{0, 0}, {8, 29}, {17, 29}}, {{17, 30}, {18, 10}, {23, 59}}},
    };
    for (const WindowCase& c : cases) {
        for (TimeOfDay t : c.shots) EXPECT_TRUE(TimedShotAllowed(c.window, t)) << c.what << " at " << Text(t);
        for (TimeOfDay t : c.none) EXPECT_FALSE(TimedShotAllowed(c.window, t)) << c.what << " at " << Text(t);
    }
}

}  // namespace
