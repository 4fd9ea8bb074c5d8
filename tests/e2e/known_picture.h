// The picture the e2e tests put on the root window and then look for in shots. Its upper
// part is noise in which every pixel differs from its neighbours, so a shift by one pixel, a
// flipped row order or swapped colour channels all show; its lower part is smooth colour
// ramps, which a JPEG keeps closely enough to compare pixel by pixel.
#pragma once

#include "core/geometry.h"

#include <cstdint>
#include <functional>
#include <vector>

class TestDisplay;

namespace e2e {

// Where the picture lies on the screen. The program's main window is kept away from it
// (kMainWindowLeft/Top in the settings file): the server repaints whatever a window uncovers
// with the root's background, not with our picture.
// Its edges and the border between noise and ramps lie on the 16-pixel grid of a JPEG's
// blocks, so no block mixes the two.
inline constexpr TRect kPictureArea{48, 64, 1248, 768};
inline constexpr std::int32_t kNoiseBottom = 416;  // rows above are noise, from here on ramps
inline constexpr int kMainWindowLeft = 1440;
inline constexpr int kMainWindowTop = 720;

// 0xRRGGBB of the picture at screen pixel (x, y) inside kPictureArea.
std::uint32_t KnownPictureAt(std::int32_t x, std::int32_t y);

void PutKnownPicture(TestDisplay& display);

// A picture as the display shows it once drawn: on a screen of fewer than 8 bits a channel,
// each colour of `rgb` as the server says its pixel looks (on 24- and 30-bit screens, the
// colour itself).
class ShownPicture {
public:
    ShownPicture(TestDisplay& display, const TRect& area, const std::function<std::uint32_t(int x, int y)>& rgb);
    std::uint32_t At(std::int32_t x, std::int32_t y) const {
        return shown_[std::size_t(y - area_.top) * std::size_t(area_.Width()) + std::size_t(x - area_.left)];
    }

private:
    TRect area_;
    std::vector<std::uint32_t> shown_;
};

}  // namespace e2e
