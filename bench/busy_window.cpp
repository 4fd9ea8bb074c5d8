// A screen that changes all the time, for the compositor's cost: one full-screen window that
// draws a new picture at every frame the compositor asks for (a colour band moving over a
// changing background), until it is ended.
//   busy_window
#include <QColor>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

namespace {

class BusyWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int step = frame_++;
        painter.fillRect(0, 0, width(), height(), QColor::fromHsv(step % 360, 80, 200));
        const int band = width() / 8;
        painter.fillRect((step * 16) % (width() + band) - band, 0, band, height(), QColor::fromHsv((step + 180) % 360, 200, 160));
        // The next frame as soon as the compositor takes one: every frame changes.
        update();
    }

private:
    int frame_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    BusyWindow window;
    window.setTitle(QStringLiteral("busy screen"));
    window.showFullScreen();
    return app.exec();
}
