/*
 * Gives a clickable label a raised frame, centred black text and the skin's face colour, which
 * needs the automatic background fill to be painted.
 */
#include "button_panel.h"

#include "skin_face.h"
#include "window_fonts.h"

TButtonPanel::TButtonPanel(const QString& text, QWidget* parent) : TClickableLabel(text, parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAlignment(Qt::AlignCenter);
    setFont(Skin::ArialFont(13, true));
    QPalette face = palette();
    face.setColor(QPalette::Window, Skin::FaceColor());
    face.setColor(QPalette::WindowText, Qt::black);
    setPalette(face);
    setAutoFillBackground(true);
}
