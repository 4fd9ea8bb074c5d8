#include "image_picture.h"

#include "imaging/screen_copy.h"

ImagePicture::ImagePicture(QImage pixels, std::optional<TRect> activeWindow)
    : pixels_(pixels.convertToFormat(QImage::Format_RGB32)), activeWindow_(activeWindow) {}

ScreenSize ImagePicture::PrimarySize() const { return {pixels_.width(), pixels_.height()}; }

ScreenPixels ImagePicture::Pixels() const {
    return {pixels_.constBits(), std::size_t(pixels_.bytesPerLine()), {0, 0, pixels_.width(), pixels_.height()}};
}

void ImagePicture::CopyRect(const TRect& source, TBitmap& target) const { CopyScreenToBitmap(target, source, Pixels()); }

void ImagePicture::CopyRectAlongside(const TRect& source, TBitmap& target, const ReadAlongside& reader) const {
    CopyScreenToBitmapAlongside(target, source, Pixels(), reader);
}

WithActiveWindow::WithActiveWindow(std::unique_ptr<IScreenPicture> screen, std::optional<TRect> activeWindow)
    : screen_(std::move(screen)), activeWindow_(activeWindow) {}
