// The options every shot's JPEG and GIF writers run with: set in one place for the shots and
// for the rehearsal of the writers before the first shot.
#pragma once

#include <cstdint>

class TGIFImage;
class TJPEGImage;

void SetShotJpegOptions(TJPEGImage& jpeg, std::uint8_t quality);
void SetShotGifOptions(TGIFImage& gif);
