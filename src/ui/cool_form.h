// The skin of a borderless window: a child that fills the window behind every other control,
// paints the face, shapes the window to it and lets the user drag the window by it.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

class TCoolForm : public QWidget {
    Q_OBJECT
public:
    // Makes `window` borderless and shaped like a skin picture of the given size (the picture
    // sits at the window's top-left corner), with `title` in its title band; the title band's
    // text is also the window's title when the window has none yet.
    TCoolForm(QWidget* window, QSize picture, QString title);

    QSize Picture() const { return picture_; }
    QString Title() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QSize picture_;
    QString title_;
    // Set while the window follows the mouse itself, where the window manager cannot move it.
    bool dragging_ = false;
    QPoint dragOffset_;
};
