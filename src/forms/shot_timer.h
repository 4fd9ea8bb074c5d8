// The clock of timed shots. An enabled timer with interval 0 never ticks; turning it on
// starts a fresh count of one full interval; turning it off drops the count. Ticks that
// fall due while the program is busy collapse into one.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class TForm3;

class TTimer : public QObject {
public:
    explicit TTimer(QObject* parent = nullptr);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);
    // Is a count running (enabled with a non-zero interval)?
    bool IsCounting() const { return clock_.isActive(); }

    std::function<void()> OnTimer;

private:
    void Restart();

    QTimer clock_;
    bool enabled_ = false;
    int interval_ = 1000;
};

// On the way to the tray: with timed shots ticked, the interval is taken from the settings
// window and the timer turned on; otherwise it is turned off.
void ArmShotTimer(TForm3& settings);
// Back from the tray: the timer is turned off.
void DisarmShotTimer(TForm3& settings);
