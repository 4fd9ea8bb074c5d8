// The mouse pointer drawn into shots: an arrow 11 pixels wide and 19 high, black with a
// one-pixel white outline, its tip at the top-left pixel of a 32 x 32 transparent cell.
#pragma once

#include "imaging/screen_copy.h"

constexpr int kPointerCell = 32;

const MaskedImage& PointerImage();
