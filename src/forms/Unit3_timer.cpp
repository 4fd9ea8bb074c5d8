// Timed shots: at each tick of the shot timer, a shot when the time of day lies inside the
// window set by the start and end times.
#include "Unit3.h"

#include "Unit1.h"
#include "time_window.h"

namespace {

TimeOfDay TimeOf(const TSpinEdit& hour, const TSpinEdit& minute) { return {hour.Value(), minute.Value()}; }

}  // namespace

void TForm3::TIMERSHOTTimer() {
    const auto [hour, minute] = clock_->HourMinute();
    ShotTimeWindow window;
    if (Chorainicial->isChecked()) window.start = TimeOf(*HIH, *HIM);
    if (Chorafinal->isChecked()) window.end = TimeOf(*HFH, *HFM);
    if (TimedShotAllowed(window, {hour, minute})) Form1->ChamaSalvaTela();
}
