#include "form_layout.h"

void SetClientArea(QWidget* window, int width, int height) { window->setFixedSize(width, height); }

void Place(QWidget* w, const char* name, int left, int top, int width, int height) {
    w->setObjectName(name);
    w->setGeometry(left, top, width, height);
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QLineEdit* NewEdit(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
                   int height, bool readOnly) {
    auto* edit = NewControl<QLineEdit>(parent, name, text, left, top, width, height);
    edit->setReadOnly(readOnly);
    return edit;
}

