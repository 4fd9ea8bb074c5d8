// The picture the sway rig shows as its background (swaybg, `bg FILE fill`, at exactly the
// output's size so nothing is scaled), and that the Wayland tests look for in pictures and
// shots. Its upper half is noise in which every pixel differs from its neighbours, so a shift
// by one pixel, flipped rows or swapped channels show; its lower half is smooth colour
// ramps, which a JPEG keeps closely enough to compare pixel by pixel.
#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>

namespace wayland_rig {

inline constexpr int kOutputWidth = 1920;
inline constexpr int kOutputHeight = 1080;
inline constexpr int kNoiseBottom = 544;  // rows above are noise, from here on ramps (a multiple of 16)

// Where tests compare: clear of the bar at the top of the output and of the program's main
// window near the bottom right. Edges on the 16-pixel grid of JPEG blocks.
inline constexpr QRect kCompareArea(48, 64, 1200, 896);

// 0xRRGGBB of the background at output pixel (x, y).
std::uint32_t BackgroundAt(int x, int y);

// The whole background, one output's size.
QImage KnownBackground();

}  // namespace wayland_rig
