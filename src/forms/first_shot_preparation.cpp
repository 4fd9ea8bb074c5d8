#include "first_shot_preparation.h"

#include "core/stream.h"
#include "gif/gif_image.h"
#include "imaging/jpeg_image.h"
#include "imaging/page_touch.h"
#include "imaging/nearest_halftone.h"
#include "imaging/row_bands.h"
#include "shot_writers.h"

#include <exception>

namespace {

// A small picture through the JPEG and the GIF writers, with the shots' options, so that
// their code and libjpeg's set-up have run once.
void RehearseWriters() {
    constexpr std::int32_t kSide = 64;
    TBitmap picture;
    picture.BeginOverwrite(kSide, kSide, TPixelFormat::Bits24);
    TMemoryStream written;
    TJPEGImage jpeg;
    SetShotJpegOptions(jpeg, 100);
    jpeg.Assign(picture);
    jpeg.CompressToStream(written);
    picture.BeginOverwrite(kSide, kSide, TPixelFormat::Bits8);
    TGIFImage gif;
    SetShotGifOptions(gif);
    gif.AssignFrom(&picture);
    gif.SaveToStream(written);
}

}  // namespace

FirstShotPreparation::FirstShotPreparation(std::int32_t width, std::int32_t height,
                                           std::optional<TPixelFormat> format)
    : thread_([this, width, height, format] {
          // Nothing here is needed: whatever fails is made again by the shot, which reports
          // what still fails then.
          try {
              // Only the 8-bit formats look colours up; the table is 2 MB the others never read.
              if (format == TPixelFormat::Bits8) NearestHalftoneTable::Get();
              PrepareRowBands();
              RehearseWriters();
              if (format) {
                  bitmap_.BeginOverwrite(width, height, *format);
                  // The shot's file is written from this memory.
                  ReadPagesThroughKernel(bitmap_.Storage(), bitmap_.StorageSize());
              }
          } catch (const std::exception&) {
              bitmap_ = TBitmap();
          }
      }) {}

TBitmap FirstShotPreparation::Take() {
    if (thread_.joinable()) thread_.join();
    TBitmap taken = std::move(bitmap_);
    bitmap_ = TBitmap();
    return taken;
}
