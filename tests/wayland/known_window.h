// A window of ours with a known picture, for captures on the KWin rig to be compared with
// pixel for pixel.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRasterWindow>

#include <optional>

inline constexpr int kKnownWidth = 240;
inline constexpr int kKnownHeight = 160;

// Every pixel differs from its neighbours, so a picture shifted or scaled by one pixel fails.
QImage KnownPicture();

// Where the known picture lies inside `image`, pixel for pixel; nothing when it is not there.
std::optional<QPoint> FindKnownPicture(const QImage& image);

// A fixed-size window that shows the known picture, titled "janela conhecida".
class KnownWindow : public QRasterWindow {
public:
    KnownWindow();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage picture_;
};
