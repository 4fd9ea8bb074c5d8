// A raised panel with centred bold text that acts as a button: the "_" and "X" of the
// skinned windows, which have no title bar of their own.
#pragma once

#include "clickable_label.h"

class TButtonPanel : public TClickableLabel {
    Q_OBJECT
public:
    TButtonPanel(const QString& text, QWidget* parent);
};
