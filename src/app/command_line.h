// The program's command line: no option starts the program; --shot asks the running one for
// a shot; --help and --version print and end.
#pragma once

#include "platform/shot_request/shot_request.h"

#include <string>
#include <vector>

enum class CommandKind { Run, Shot, Help, Version, BadUsage };

struct Command {
    CommandKind kind = CommandKind::Run;
    std::string badArgument;  // with BadUsage: the argument not understood
};

Command ParseCommandLine(const std::vector<std::string>& arguments);

// The usage, ending in a newline.
std::string UsageText();
// "Orvik Pictavan 1.1"
std::string VersionText();

// What --shot says on the standard error when the request was not accepted (empty when it
// was), and the exit status it ends with.
std::string ShotOutcomeMessage(ShotRequestOutcome outcome);
int ShotOutcomeExitStatus(ShotRequestOutcome outcome);

// Exit status of a command line the program does not understand.
inline constexpr int kBadUsageExitStatus = 2;
