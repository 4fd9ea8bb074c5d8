#include "shot_writers.h"

#include "gif/gif_image.h"
#include "imaging/jpeg_image.h"

void SetShotJpegOptions(TJPEGImage& jpeg, std::uint8_t quality) {
    jpeg.SetDisplayFormat(TJPEGPixelFormat::jf24Bit);
    jpeg.SetQuality(quality);
    jpeg.SetProgressive(true);
    jpeg.SetDisplaySpeed(TJPEGPerformance::jpBestQuality);
}

void SetShotGifOptions(TGIFImage& gif) {
    gif.SetPaletteReduction(TGIFPaletteReduction::Halftone256);
    gif.SetDithering(TGIFDithering::NearestColour);
    gif.SetFrameCoding(TGIFFrameCoding::Lzw);
}
