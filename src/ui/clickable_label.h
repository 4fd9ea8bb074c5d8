// A label that reports clicks: pressed and released with the left button while over it.
#pragma once

#include <QLabel>

class TClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit TClickableLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};
