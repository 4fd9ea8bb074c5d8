// The main window's part of the settings file.
#include "Unit1.h"

void TForm1::LeINI() {}

void TForm1::GravaINI() {}
