#include "image_picture.h"

#include "imaging/screen_copy.h"

ImagePicture::ImagePicture(QImage pixels, std::optional<TRect> activeWindow)
    : pixels_(pixels.convertToFormat(QImage::Format_RGB32)), activeWindow_(activeWindow) {}

ScreenSize ImagePicture::PrimarySize() const { return {pixels_.width(), pixels_.height()}; }

void ImagePicture::CopyRect(const TRect& source, TBitmap& target) const {
    const TRect all{0, 0, pixels_.width(), pixels_.height()};
    CopyScreenToBitmap(target, source, {pixels_.constBits(), std::size_t(pixels_.bytesPerLine()), all});
}

WithActiveWindow::WithActiveWindow(std::unique_ptr<IScreenPicture> screen, std::optional<TRect> activeWindow)
    : screen_(std::move(screen)), activeWindow_(activeWindow) {}
