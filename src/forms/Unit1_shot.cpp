// The shot pipeline: one screenshot from the chosen part of the screen into the work
// bitmap, the pointer drawn in if asked, saved under the next free name, previewed and
// counted.
#include "Unit1.h"

#include "pointer_image.h"
#include "settingsfile/convert.h"
#include "gif/gif_image.h"
#include "imaging/bitmap.h"
#include "core/errors.h"
#include "imaging/jpeg_image.h"
#include "imaging/picture_memory.h"
#include "imaging/picture_shrink.h"
#include "ui/application.h"
#include "Unit3.h"
#include "first_shot_preparation.h"
#include "shot_writers.h"
#include "Unit4.h"
#include "ui/message_box.h"
#include "ui/quiet_show.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr int kHideDelayMs = 25;
constexpr int kReturnMemoryAfterMs = 10000;
bool GivesBackRowsWhenSaved(ShotFormat format, const TBitmap& shot) {
    return format == ShotFormat::JPG && RowsGoBackWhileCompressed(shot);
}

TPixelFormat PixelFormatOf(ShotFormat format) {
    return format == ShotFormat::BMP256 || format == ShotFormat::GIF ? TPixelFormat::Bits8 : TPixelFormat::Bits24;
}

std::int32_t SideLength(std::int64_t from, std::int64_t to) {
    const std::int64_t length = to - from;
    if (length > std::numeric_limits<std::int32_t>::max()) throw OutOfResourcesError();
    return std::int32_t(length);
}

QImage::Format ImageFormatOf(const TBitmap& bitmap) {
    switch (bitmap.PixelFormat()) {
    case TPixelFormat::Bits8:
        return QImage::Format_Indexed8;
    case TPixelFormat::Bits24:
        return QImage::Format_BGR888;
    case TPixelFormat::Device:
        break;
    }
    return QImage::Format_RGB32;  // the screen's B, G, R, X
}

// The bitmap as a QImage, top row first: a full-size copy, for small shots only.
QImage ToImage(const TBitmap& bitmap) {
    QImage image(bitmap.Width(), bitmap.Height(), ImageFormatOf(bitmap));
    if (const ColorTable256* table = bitmap.ColorTable()) {
        QList<QRgb> colours;
        for (const RGBQuad& q : *table) colours.append(qRgb(q.red, q.green, q.blue));
        image.setColorTable(colours);
    }
    const std::size_t rowBytes = std::size_t(bitmap.Width()) * std::size_t(bitmap.BitsPerPixel() / 8);
    for (std::int32_t row = 0; row < bitmap.Height(); ++row)
        std::memcpy(image.scanLine(row), bitmap.ScanLine(row), rowBytes);
    return image;
}

// The preview's picture of the bitmap at `size`. A shot larger than the preview, as most
// are, is shrunk straight from the bitmap: a whole screen's copy, and Qt's 32-bit form of
// it for smooth scaling, would each hold more memory than the shot itself.
QImage PreviewImage(const TBitmap& bitmap, const QSize& size, ShrinkThreads threads) {
    if (size.isEmpty() || size.width() > bitmap.Width() || size.height() > bitmap.Height())
        return ToImage(bitmap).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage image(size, QImage::Format_RGB32);
    ShrinkPicture(bitmap, size.width(), size.height(), reinterpret_cast<std::uint32_t*>(image.bits()),
                  std::size_t(image.bytesPerLine()) / sizeof(std::uint32_t), threads);
    return image;
}

}  // namespace

bool TForm1::CanTakeShot() const {
    // An open area pick counts as a shot under way: the pick window cannot serve a second one.
    return ShotReady && !(Form3 && Form3->PickOpen) && !shutdownStarted_;
}

void TForm1::ChamaSalvaTela() {
    if (!CanTakeShot()) return;
    ShotReady = false;
    SalvaTela();
}

bool TForm1::AcceptShotRequest() {
    if (!CanTakeShot()) return false;
    // The asker hears the answer at once; the shot follows from the event loop, as a key
    // press's would.
    QTimer::singleShot(0, this, [this] { RunGuarded([this] { ChamaSalvaTela(); }); });
    return true;
}

// What a shot was asked for, carried from the request to the delivered picture.
struct TForm1::ShotPlan {
    std::string folder;
    std::optional<CaptureMode> mode;
    std::optional<ShotFormat> format;
    std::optional<std::uint16_t> number;
    bool withPointer = false;
    TPoint cursor;
};

void TForm1::SalvaTela() {
    const std::string typed = Form3->Edit1->text().toStdString();
    const std::string folder = NormaliseDestination(typed, services_.defaultDestination);
    if (folder != typed) Form3->Edit1->setText(QString::fromStdString(folder));

    if (!InTray) {
        // The window comes back without the focus unless it had it: the user goes on typing
        // where they were.
        focusedBeforeShot_ = HasFocusNow();
        HideForShot();
    }
    ShotPlan plan;
    plan.folder = folder;
    plan.withPointer = Form3->incluimouse->isChecked();
    plan.mode = SelectedCaptureMode();
    plan.format = SelectedFormat();
    plan.number = NextFreeShotNumber(folder);
    const PictureRequest request{.pointer = plan.withPointer, .activeWindow = plan.mode == CaptureMode::Window};
    DesktopCanvas->RequestPicture(request, [this, plan = std::move(plan)](PictureResult result) mutable {
        ShotPictureArrived(std::move(plan), std::move(result));
    });
}

void TForm1::ShotPictureArrived(ShotPlan plan, PictureResult result) {
    if (ShutdownStarted()) return;  // the program was closed while the desktop was asked
    if (!result.picture) {
        ShotFailed(result.failure);
        return;
    }
    const IScreenPicture& picture = *result.picture;
    // A desktop that does not tell where the pointer is gives a shot without it.
    const std::optional<TPoint> pointer = plan.withPointer ? picture.Pointer() : std::nullopt;
    plan.withPointer = pointer.has_value();
    plan.cursor = pointer.value_or(TPoint{});
    if (plan.mode == CaptureMode::Cut) {
        PickShotArea(plan);
        return;
    }
    TakeShot(plan, CaptureRectangle(plan.mode, picture), picture);
}

// The pick-at-each-shot mode: the area is marked on a frozen screen, and the shot is taken
// from a fresh picture once the pick's windows are gone.
void TForm1::PickShotArea(const ShotPlan& plan) {
    Form3->PickArea(this, [this, plan](bool picked) {
        if (ShutdownStarted()) return;  // the program was closed while the area was being picked
        if (!picked) {
            EndShot();
            return;
        }
        Form3->hide();
        if (InTray) hide();
        for (QWidget* window : {static_cast<QWidget*>(Form4), static_cast<QWidget*>(Form3), static_cast<QWidget*>(this)})
            if (window) WaitUntilGone(*window);
        const TRect area = PredefinedArea();
        DesktopCanvas->Sleep(kHideDelayMs);
        DesktopCanvas->Sleep(kHideDelayMs);
        DesktopCanvas->RequestPicture({}, [this, plan, area](PictureResult result) {
            if (ShutdownStarted()) return;
            if (!result.picture) {
                ShotFailed(result.failure);
                return;
            }
            TakeShot(plan, area, *result.picture);
        });
    });
}

TRect TForm1::CaptureRectangle(std::optional<CaptureMode> mode, const IScreenPicture& picture) {
    const ScreenSize screen = picture.PrimarySize();
    const TRect wholeScreen{0, 0, screen.width, screen.height};
    switch (mode.value_or(CaptureMode::Full)) {
    case CaptureMode::Full:
    case CaptureMode::Cut:
        break;
    case CaptureMode::Window:
        // With no window in front, the desktop itself is what the user works with.
        return picture.ActiveWindow().value_or(wholeScreen);
    case CaptureMode::Area:
        return PredefinedArea();
    }
    return wholeScreen;
}

void TForm1::TakeShot(const ShotPlan& plan, const TRect& source, const IScreenPicture& picture) {
    const std::int32_t width = SideLength(source.left, source.right), height = SideLength(source.top, source.bottom);
    const TPixelFormat format = plan.format ? PixelFormatOf(*plan.format) : ShotBitmap->PixelFormat();
    TakePreparedBitmap(width, height, format);
    std::optional<QImage> preview;
    // Every pixel is copied from the screen, so the bitmap takes its new shape in one step.
    ShotBitmap->BeginOverwrite(width, height, format);
    const std::optional<PlacedImage> pointer =
        plan.withPointer ? PointerOverlay(plan.cursor, source) : std::optional<PlacedImage>();
    if (plan.format && *plan.format != ShotFormat::JPG) {
        // The file is written as the rows are made: the GIF's encoder takes them from the top,
        // a BMP file holds them from the bottom. Both processors make rows, the writer's too
        // whenever it waits for some.
        RowProgress progress(*plan.format == ShotFormat::GIF ? RowOrder::TopFirst : RowOrder::BottomFirst);
        picture.CopyRectAlongside(source, *ShotBitmap,
                                  {pointer, &progress, [&] { SaveShot(*plan.format, plan.folder, plan.number, &progress); }});
    } else {
        picture.CopyRect(source, *ShotBitmap);
        if (pointer) DrawMaskedImage(*ShotBitmap, pointer->x, pointer->y, pointer->image);
        // Rows given back while saving are gone: the preview is made before.
        if (plan.format && GivesBackRowsWhenSaved(*plan.format, *ShotBitmap)) preview = MakePreview();
        if (plan.format) SaveShot(*plan.format, plan.folder, plan.number);
    }
    if (preview)
        ShowPreview(*preview);
    else
        ShowPreviewWhenSeen();
    ++ShotCount;
    Label4->setText(QString::number(ShotCount));
    EndShot();
}

void TForm1::PrepareFirstShot() {
    // Not when closed already or the start failed, and a shot needs no help by now.
    if (ShutdownStarted() || !ShotBitmap || !ShotReady || ShotCount > 0) return;
    // The shot's most likely shape: the whole screen in the chosen format.
    const QScreen* screen = PrimaryScreen();
    const QSize pixels = screen ? (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize() : QSize();
    const std::optional<ShotFormat> format = SelectedFormat();
    firstShotPreparation_ = std::make_unique<FirstShotPreparation>(
        pixels.width(), pixels.height(), format ? std::optional(PixelFormatOf(*format)) : std::nullopt);
}

void TForm1::TakePreparedBitmap(std::int32_t width, std::int32_t height, TPixelFormat format) {
    if (!firstShotPreparation_) return;
    TBitmap prepared = firstShotPreparation_->Take();
    firstShotPreparation_.reset();
    // Only a bitmap that was never used, so that it holds nothing (no palette) a fresh one
    // would not.
    if (ShotBitmap->Empty() && !ShotBitmap->HasPalette() && prepared.Width() == width &&
        prepared.Height() == height && prepared.PixelFormat() == format)
        *ShotBitmap = std::move(prepared);
}

// The desktop gave no picture: the user learns why, and the next shot may be asked for.
void TForm1::ShotFailed(const std::string& reason) {
    ShowMessage(MessageKind::Error, QString::fromStdString(reason));
    EndShot();
}

// Where the desktop would give the window the focus when it is shown again, it is made
// invisible where it stands instead of hidden, and drawn on nothing until the shot is taken.
void TForm1::HideForShot() {
    invisibleInPlace_ = !focusedBeforeShot_ && services_.windows && internalWinId() &&
                        services_.windows->MakeInvisibleInPlace(internalWinId());
    if (invisibleInPlace_) {
        setUpdatesEnabled(false);
        return;
    }
    SetSeeThrough(true);
    hide();
    WaitUntilGone(*this);
    DesktopCanvas->Sleep(kHideDelayMs);
}

void TForm1::EndShot() {
    // Print pressed while this shot was being taken asks for nothing.
    if (services_.hotKey) services_.hotKey->DiscardPendingPresses();
    ShotReady = true;
    if (invisibleInPlace_) {
        invisibleInPlace_ = false;
        services_.windows->EndInvisibleInPlace(internalWinId());
        setUpdatesEnabled(true);
        repaint();
        return;
    }
    if (InTray) return;
    SetSeeThrough(false);
    if (focusedBeforeShot_) {
        show();
        return;
    }
    if (services_.windows) services_.windows->KeepFocusWhereItIs();
    ShowWithoutActivating(*this);
}

void TForm1::SetSeeThrough(bool seeThrough) {
    if (services_.windows && internalWinId()) services_.windows->SetSeeThrough(internalWinId(), seeThrough);
}

bool TForm1::HasFocusNow() {
    const std::optional<bool> told = services_.windows ? services_.windows->HasKeyboardFocus(winId()) : std::nullopt;
    return told.value_or(isActiveWindow());
}

void TForm1::WaitUntilGone(const QWidget& window) {
    // Hiding only asks: the window manager takes the frame away when it gets to it. A window
    // that never reached the screen has no native window to wait for.
    if (services_.windows && window.internalWinId()) services_.windows->WaitUntilHidden(window.internalWinId());
}

TRect TForm1::PredefinedArea() const {
    return {StrToInt(Form3->Edit2->text().toStdString()), StrToInt(Form3->Edit3->text().toStdString()),
            StrToInt(Form3->Edit4->text().toStdString()), StrToInt(Form3->Edit5->text().toStdString())};
}

std::optional<PlacedImage> TForm1::PointerOverlay(const TPoint& cursor, const TRect& source) {
    const std::int64_t x = cursor.x, y = cursor.y;
    if (x + kPointerCell < source.left || y + kPointerCell < source.top || x > source.right || y > source.bottom)
        return std::nullopt;
    return PlacedImage{PointerImage(), std::int32_t(x - source.left), std::int32_t(y - source.top)};
}

void TForm1::SaveShot(ShotFormat format, const std::string& folder, std::optional<std::uint16_t> number,
                      const RowProgress* rowsReady) {
    if (format == ShotFormat::JPG) {
        SetShotJpegOptions(*JpegImage, std::uint8_t(TrackBar1->value()));
        JpegImage->Assign(*ShotBitmap);
    } else if (format == ShotFormat::GIF) {
        *GifSource = *ShotBitmap;
        SetShotGifOptions(*GifImage);
        GifImage->AssignFrom(GifSource.get(), rowsReady);
    }
    ShotFile file = CreateShotFile(folder, number, format);
    try {
        // Compressed straight into the file, so the whole file is never held in memory; a
        // failed compression leaves no file, as a failed write does.
        if (format == ShotFormat::JPG)
            JpegImage->CompressToStream(*file.stream, GivesBackRowsWhenSaved(format, *ShotBitmap));
        else if (format == ShotFormat::GIF)
            GifImage->SaveToStream(*file.stream);
        else
            ShotBitmap->SaveToStream(*file.stream, rowsReady);
        file.stream.reset();  // the shot is whole on disk before the writers tidy up
    } catch (...) {
        // No half-written shot stays behind under the shot's name.
        file.stream.reset();
        std::remove(file.path.c_str());
        ReleaseEncoderCopies();
        throw;
    }
    ReleaseEncoderCopies();
}

// The writers' hold on the shot goes once the file is written: the next shot then copies
// the screen into the memory it already has, not into fresh pages, and the encoded file and
// the GIF's indices do not stay in memory between shots.
void TForm1::ReleaseEncoderCopies() {
    JpegImage->Assign(TBitmap());
    GifImage->Clear();
    *GifSource = TBitmap();
    ReturnMemoryWhenIdle();
}

// The shot bitmap, and the memory the encoders worked in (a screen's worth for JPEG), which
// the heap keeps, serve the next shot: it writes into pages it already has, where a fresh page
// costs a fault, and a shot of a large screen thousands of them. Once shots have stopped for a
// while, that memory goes back to the system; the bitmap keeps its pixel format and palette.
void TForm1::ReturnMemoryWhenIdle() {
    if (!memoryReturn_) {
        memoryReturn_ = new QTimer(this);
        memoryReturn_->setSingleShot(true);
        memoryReturn_->setInterval(kReturnMemoryAfterMs);
        connect(memoryReturn_, &QTimer::timeout, this, [this] {
            if (ShotReady) {
                ShowPendingPreview();
                ShotBitmap->BeginOverwrite(0, 0, ShotBitmap->PixelFormat());
            }
            ReturnFreeMemory();
        });
    }
    memoryReturn_->start();
}

// A shot taken from the tray is previewed when the window is next seen, or before the shot's
// memory goes back: timed shots a few seconds apart then make no preview nobody sees. Once the
// file is closed nobody waits for the preview either: this thread makes it alone, and the other
// processor is free at once for whoever opens the new file.
void TForm1::ShowPreviewWhenSeen() {
    previewPending_ = true;
    if (!InTray) ShowPendingPreview(ShrinkThreads::CallerOnly);
}

void TForm1::ShowPendingPreview(ShrinkThreads threads) {
    if (!previewPending_) return;
    previewPending_ = false;
    ShowPreview(MakePreview(threads));
}

QImage TForm1::MakePreview(ShrinkThreads threads) const {
    if (ShotBitmap->Empty()) return QImage();
    // Scaled to the preview's size in device pixels, so a scaled display shows it sharp.
    const qreal scale = Image->devicePixelRatioF();
    QImage preview = PreviewImage(*ShotBitmap, (QSizeF(Image->size()) * scale).toSize(), threads);
    preview.setDevicePixelRatio(scale);
    return preview;
}

void TForm1::ShowPreview(const QImage& preview) {
    if (ShotBitmap->Empty()) {
        Image->clear();
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(preview);
    pixmap.setDevicePixelRatio(preview.devicePixelRatio());
    Image->setPixmap(pixmap);
}
