// The area-pick window: a frozen picture of the whole screen on which the user marks a
// rectangle with two clicks, with a rubber band following the pointer after the first.
#pragma once

#include "core/geometry.h"
#include "platform/screen_source.h"

#include <QDialog>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <functional>

class QPushButton;

// The picked rectangle in screen pixels; Right and Bottom lie just outside it.
struct TPickedArea {
    std::uint16_t Left = 0;
    std::uint16_t Top = 0;
    std::uint16_t Right = 0;
    std::uint16_t Bottom = 0;
    bool operator==(const TPickedArea&) const = default;
};

// `Image1`: shows its picture at natural size (one picture pixel on one device pixel, also
// on a scaled display), centred, and reports left clicks, left double clicks and pointer
// moves.
class TPickImage : public QWidget {
public:
    explicit TPickImage(QWidget* parent);

    const QImage& Picture() const { return picture_; }
    QImage& Picture() { return picture_; }
    void SetPicture(QImage picture);
    // Repaints the given pixels of the picture after they were drawn on.
    void PictureChanged(const QRegion& pixels);

    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void()> OnMouseMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QSizeF PictureSize() const;
    QPointF PictureOrigin() const;

    QImage picture_;
    // A left press that its release turns into a click; a double click takes its place.
    bool clickPending_ = false;
};

class QScreen;

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

    // Covers the whole of `onScreen` (the primary screen) above every other window with the
    // grab of the screen; the pointer's positions are read from `screen` when it tells them.
    void PreparePick(IScreenSource& screen, const TBitmap& grab, const QScreen* onScreen);

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormPaint();
    bool FormCloseQuery();
    void Image1Click();
    void Image1DblClick();
    void Image1MouseMove();
    void Button1Click();

    // Pick state.
    TPickedArea PickedArea;
    bool CanFinish = false;
    int ClickCount = 0;
    bool BandVisible = false;
    TPoint BandCorner;

    TPickImage* Image1 = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape and every other way of ending the display pass here: only a finished pick ends it.
    void done(int result) override;

private:
    TPoint PointerPosition();
    void DrawBand();

    IScreenSource* screen_ = nullptr;
};

// The whole primary screen, pixel for pixel, in 24 bits: the picture a pick is made on.
TBitmap GrabPrimaryScreen(const IScreenPicture& picture);

extern TForm4* Form4;
