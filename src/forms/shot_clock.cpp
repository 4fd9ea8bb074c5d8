#include "shot_clock.h"

#include <QString>
#include <QTime>

std::pair<int, int> TLocalClock::HourMinute() {
    // "hh:mm" on the 24-hour clock: the hour is characters 1 and 2, the minute 4 and 5.
    const QString text = QTime::currentTime().toString(u"hh:mm");
    return {text.mid(0, 2).toInt(), text.mid(3, 2).toInt()};
}
