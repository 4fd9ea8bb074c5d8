/*
 * Builds widgets at fixed pixel positions instead of through Qt layouts. The New functions create
 * a widget under its parent, which then owns and deletes it, and most pass it to Place for its
 * object name and geometry, measured from the parent's top-left corner.
 */
#include "form_layout.h"

// A fixed size sets minimum and maximum alike, so the user cannot resize the window; the frame is
// not counted.
void SetClientArea(QWidget* window, int width, int height) { window->setFixedSize(width, height); }

void Place(QWidget* w, const char* name, int left, int top, int width, int height) {
    w->setObjectName(name);
    w->setGeometry(left, top, width, height);
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(left, top);
    // The label is sized once to its present text; a longer text set later needs another
    // adjustSize or is cut off.
    label->adjustSize();
    return label;
}

QRadioButton* NewRadio(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
                       int height) {
    auto* radio = new QRadioButton(text, parent);
    Place(radio, name, left, top, width, height);
    return radio;
}

QCheckBox* NewCheck(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
                    int height) {
    auto* check = new QCheckBox(text, parent);
    Place(check, name, left, top, width, height);
    return check;
}

QLineEdit* NewEdit(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
                   int height, bool readOnly) {
    auto* edit = new QLineEdit(text, parent);
    Place(edit, name, left, top, width, height);
    // Read-only still lets the user select and copy the text.
    edit->setReadOnly(readOnly);
    return edit;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
                       int height) {
    auto* button = new QPushButton(text, parent);
    Place(button, name, left, top, width, height);
    return button;
}
