// The time of day that timed shots are measured against. The settings window reads it through
// this interface so that tests can set the hour and minute.
#pragma once

#include <utility>

class IClock {
public:
    virtual ~IClock() = default;
    // The hour (0 to 23) and minute (0 to 59) of the local time now.
    virtual std::pair<int, int> HourMinute() = 0;
};

// The local clock of the machine.
class TLocalClock : public IClock {
public:
    std::pair<int, int> HourMinute() override;
};
