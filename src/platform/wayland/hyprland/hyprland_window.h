// The active window on Hyprland, from its control tool: `hyprctl -j activewindow` gives the
// window's place and size in layout coordinates (logical pixels), its border lying around
// that box (`general:border_size`); `hyprctl -j monitors` gives each monitor's place in the
// layout and its scale, which turn the box into the monitor's own pixels.
#pragma once

#include "core/geometry.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

// The active window's box with its border, in layout coordinates; nothing when no window is
// active (hyprctl answers `{}`) or the answer is not such a window.
std::optional<QRect> ActiveWindowFrame(const QByteArray& activeWindowJson, int borderSize);

// The value of an integer option as `hyprctl -j getoption` writes it.
std::optional<int> IntegerOption(const QByteArray& optionJson);

struct HyprlandMonitor {
    QPoint position;  // in the layout, logical pixels
    double scale = 1.0;
};

// The monitor the screen pictures show (the toolkit's primary screen): by its name, else the
// one at its place in the layout; nothing when none fits.
std::optional<HyprlandMonitor> PrimaryMonitor(const QByteArray& monitorsJson, const QString& name, QPoint position);

// The active window's frame in the primary screen's pixels, asked of hyprctl; nothing when
// hyprctl is missing, fails or tells no window.
std::optional<TRect> HyprlandActiveWindow();
