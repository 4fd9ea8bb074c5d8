// A spin edit: a whole number within [minimum, maximum], stepped by the arrows without
// wrapping. Its value is its text read as a whole number; text that is not one reads as 0.
#pragma once

#include <QSpinBox>

class TSpinEdit : public QSpinBox {
public:
    struct Settings {
        int minimum;
        int maximum;
        int step;
        int maxLength;
        bool typing;  // false: arrows only
    };
    TSpinEdit(const Settings& settings, QWidget* parent);

    // The value as the text reads now (0 when it is not a whole number).
    int Value() const;
    // Sets the value brought into the range.
    void SetValue(int value);
};
