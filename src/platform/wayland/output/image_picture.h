// Pictures as the Wayland desktop delivers them: 32-bit pixels in memory, and a picture told
// where the active window lies in it.
#pragma once

#include "platform/screen_source.h"

#include <QImage>

#include <memory>
#include <optional>

// Pixels held in memory, their top-left corner at the primary screen's; off the picture is
// black. `activeWindow` is the window's rectangle in these pixels, when known.
class ImagePicture : public IScreenPicture {
public:
    explicit ImagePicture(QImage pixels, std::optional<TRect> activeWindow = std::nullopt);

    ScreenSize PrimarySize() const override;
    void CopyRect(const TRect& source, TBitmap& target) const override;
    void CopyRectAlongside(const TRect& source, TBitmap& target, const ReadAlongside& reader) const override;
    std::optional<TPoint> Pointer() const override { return std::nullopt; }
    std::optional<TRect> ActiveWindow() const override { return activeWindow_; }

private:
    ScreenPixels Pixels() const;

    QImage pixels_;  // 32-bit RGB: B, G, R, X in memory
    std::optional<TRect> activeWindow_;
};

// A picture of the whole screen that only the desktop's window list knows the active window
// of: everything as `screen` has it, and the window's rectangle.
class WithActiveWindow : public IScreenPicture {
public:
    WithActiveWindow(std::unique_ptr<IScreenPicture> screen, std::optional<TRect> activeWindow);

    ScreenSize PrimarySize() const override { return screen_->PrimarySize(); }
    void CopyRect(const TRect& source, TBitmap& target) const override { screen_->CopyRect(source, target); }
    void CopyRectAlongside(const TRect& source, TBitmap& target, const ReadAlongside& reader) const override {
        screen_->CopyRectAlongside(source, target, reader);
    }
    std::optional<TPoint> Pointer() const override { return screen_->Pointer(); }
    std::optional<TRect> ActiveWindow() const override { return activeWindow_; }

private:
    std::unique_ptr<IScreenPicture> screen_;
    std::optional<TRect> activeWindow_;
};
