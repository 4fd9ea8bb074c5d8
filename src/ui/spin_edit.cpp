#include "spin_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>

namespace {

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Keys that edit or move rather than type: Backspace, Delete, Tab, Escape, Ctrl+letter. Enter
// is not one of them: in a number field it would only reach the window's default button.
bool IsControlKey(QChar c) { return (c < u' ' && c != u'\r') || c == QChar(0x7F); }

}  // namespace

TSpinEdit::TSpinEdit(const Settings& settings, QWidget* parent)
    : QAbstractSpinBox(parent), settings_(settings) {
    Beep = [] { QApplication::beep(); };
    setWrapping(false);
    setAccelerated(false);
    lineEdit()->setMaxLength(settings.maxLength);
    // An arrows-only field shows its number but cannot be typed into, pasted into or cut.
    lineEdit()->setReadOnly(!settings.typing);
    SetValue(0);
}

int TSpinEdit::Value() const {
    bool ok = false;
    const int value = text().toInt(&ok);
    return ok ? value : settings_.minimum;
}

void TSpinEdit::SetValue(int value) { lineEdit()->setText(QString::number(Clamped(value))); }

void TSpinEdit::SetText(const QString& text) { lineEdit()->setText(text); }

int TSpinEdit::Clamped(long long value) const {
    return int(std::clamp<long long>(value, settings_.minimum, settings_.maximum));
}

void TSpinEdit::stepBy(int steps) {
    SetValue(Clamped(Value() + static_cast<long long>(steps) * settings_.step));
}

// Both arrows always work; a step past an end stops at that end.
QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const { return StepUpEnabled | StepDownEnabled; }

bool TSpinEdit::Refuses(const QKeyEvent& event) const {
    const QString typed = event.text();
    if (typed.isEmpty()) return false;  // arrows, Home, End and the like
    const QChar c = typed.front();
    if (!settings_.typing) return !(IsControlKey(c) && c != u'\b' && c != QChar(0x7F));
    return !(IsControlKey(c) || IsAsciiDigit(c) || c == u'+' || c == u'-' ||
             typed == QLocale().decimalPoint());
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    if (Refuses(*event)) {
        event->accept();
        if (Beep) Beep();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusOutEvent(event);
    const int value = Value();
    if (Clamped(value) != value) SetValue(value);
}
