#include "cool_form.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "skin_face.h"
#include "skin_region.h"

TCoolForm::TCoolForm(QWidget* window, QSize picture, QString title)
    : QWidget(window), window_(window), picture_(picture), title_(std::move(title)) {
    // Without a title of its own the desktop would name the window after the program's file.
    if (window_->windowTitle().isEmpty()) window_->setWindowTitle(title_);
    window_->setWindowFlags(window_->windowFlags() | Qt::FramelessWindowHint);
    window_->setMask(SkinRegion(picture_));
    setGeometry(window_->rect());
    lower();
    // The skin follows the window's size; the window's children stay in front of it.
    window_->installEventFilter(this);
}

bool TCoolForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize) {
        setGeometry(window_->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void TCoolForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintSkinFace(painter, picture_, title_);
}

// The window manager moves the window as it would by a title bar. Without one that supports
// it (a bare X server), the window follows the mouse until the button is released.
void TCoolForm::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    QWindow* handle = window_->windowHandle();
    if (handle != nullptr && handle->startSystemMove()) {
        return;
    }
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - window_->pos();
}

void TCoolForm::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        window_->move(event->globalPosition().toPoint() - dragOffset_);
    }
}

void TCoolForm::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
    }
}
