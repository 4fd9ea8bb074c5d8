/*
 * Applies the settings to a Qt spin box and reads the value back from its text.
 */
#include "spin_edit.h"

#include <QLineEdit>

TSpinEdit::TSpinEdit(const Settings& settings, QWidget* parent) : QSpinBox(parent) {
    setRange(settings.minimum, settings.maximum);
    setSingleStep(settings.step);
    setWrapping(false);
    lineEdit()->setMaxLength(settings.maxLength);
    lineEdit()->setReadOnly(!settings.typing);
    // Comes after setRange, which bounds it: with a minimum of 5 the box starts at 5.
    setValue(0);
}

int TSpinEdit::Value() const {
    bool ok = false;
    const int v = text().trimmed().toInt(&ok);
    return ok ? v : 0;
}

void TSpinEdit::SetValue(int value) { setValue(value); }
