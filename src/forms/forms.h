// The program's four windows: made in order at start-up (settings, main, about, area pick)
// and freed together at the end.
#pragma once

#include "Unit1.h"

#include <string>

// Makes the windows, the settings window reading from `settingsFolder`, and routes errors
// that reach the event loop to the main window's handler. Returns false when the start-up
// already ended in the shutdown (the about and pick windows are then not made).
bool CreateForms(const TForm1::Services& services);

// Frees the windows that still exist and stops routing errors to them.
void FreeForms();
