// The folder that holds the running program, ending in "/": home of the settings file and
// the default destination of shots.
#pragma once

#include <string>

std::string ProgramFolder();
// The running program's full path.
std::string ProgramPath();
