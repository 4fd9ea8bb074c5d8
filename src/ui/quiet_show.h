// Showing a window again without taking the keyboard focus from the window that has it (a
// window brought back after it was hidden for a moment, not asked for by the user).
#pragma once

class QWidget;

// Shows `window`, asking the desktop not to give it the focus. Later shows of it are normal.
void ShowWithoutActivating(QWidget& window);
