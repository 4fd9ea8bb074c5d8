#include "shot_timer.h"

#include "Unit3.h"

TTimer::TTimer(QObject* parent) : QObject(parent) {
    clock_.setTimerType(Qt::PreciseTimer);
    connect(&clock_, &QTimer::timeout, this, [this] {
        if (OnTimer) OnTimer();
    });
}

void TTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Restart();
}

void TTimer::SetInterval(int milliseconds) {
    interval_ = milliseconds;
    Restart();
}

void TTimer::Restart() {
    clock_.stop();
    if (enabled_ && interval_ > 0) clock_.start(interval_);
}

void ArmShotTimer(TForm3& settings) {
    if (settings.CTimer->isChecked()) {
        settings.TIMERSHOT->SetInterval(settings.tempo->Value());
        settings.TIMERSHOT->SetEnabled(true);
    } else {
        settings.TIMERSHOT->SetEnabled(false);
    }
}

void DisarmShotTimer(TForm3& settings) { settings.TIMERSHOT->SetEnabled(false); }
