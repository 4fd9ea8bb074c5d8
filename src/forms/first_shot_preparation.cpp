#include "first_shot_preparation.h"

#include "imaging/nearest_halftone.h"
#include "imaging/row_bands.h"

#include <exception>

FirstShotPreparation::FirstShotPreparation(std::int32_t width, std::int32_t height,
                                           std::optional<TPixelFormat> format)
    : thread_([this, width, height, format] {
          // Nothing here is needed: whatever fails is made again by the shot, which reports
          // what still fails then.
          try {
              NearestHalftoneTable::Get();
              PrepareRowBands();
              if (format) bitmap_.BeginOverwrite(width, height, *format);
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
