// A spin edit: a whole number within [minimum, maximum], stepped by its arrow buttons and the
// up and down keys, never wrapping. Its value is its text read as a whole number, so whatever
// the user has typed counts at once; text that is not a whole number reads as the minimum.
// Setting, stepping and leaving the field bring the value into the range.
#pragma once

#include <QAbstractSpinBox>

#include <functional>

class TSpinEdit : public QAbstractSpinBox {
public:
    struct Settings {
        int minimum;
        int maximum;
        int step;
        int maxLength;
        bool typing;  // false: arrows only
    };
    TSpinEdit(const Settings& settings, QWidget* parent);

    // The text read as a whole number; the minimum when it is not one.
    int Value() const;
    // Shows the value brought into the range.
    void SetValue(int value);
    // Puts text into the field as if typed: not checked, not brought into the range.
    void SetText(const QString& text);

    void stepBy(int steps) override;

    // Called for every key that the field refuses; the system's beep unless a test replaces it.
    std::function<void()> Beep;

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool Refuses(const QKeyEvent& event) const;
    int Clamped(long long value) const;

    Settings settings_;
};
