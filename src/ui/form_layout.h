// Small helpers that lay out the windows' controls at fixed places, as their layouts give
// them (left, top, width, height in pixels relative to the parent).
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>

// Sets the client area of a window to exactly width x height.
void SetClientArea(QWidget* window, int width, int height);

void Place(QWidget* w, const char* name, int left, int top, int width, int height);
// A label at (left, top) sized to its text.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, int left, int top);
QLineEdit* NewEdit(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
                   int height, bool readOnly);

// A control that shows a text (a radio button, check box or button), placed.
template <class Control>
Control* NewControl(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
                    int height) {
    auto* control = new Control(text, parent);
    Place(control, name, left, top, width, height);
    return control;
}
