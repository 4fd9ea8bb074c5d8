// Orvik Pictavan: the program's start. A short command (--shot, --help, --version, or a
// command line it does not understand) runs here and ends; otherwise the program with its
// windows is loaded and run (program_main.cpp). This part links no toolkit, so that asking
// the running program for a shot costs little more than the request itself.
#include "command_line.h"
#include "program_module.h"
#include "platform/shot_request/shot_request.h"

#include <cstdio>

namespace {

// pictavan --shot: asks the running program and ends.
int RunShotCommand() {
    const ShotRequestOutcome outcome = RequestShotOverDBus(PICTAVAN_APP_ID);
    const std::string message = ShotOutcomeMessage(outcome);
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
    return ShotOutcomeExitStatus(outcome);
}

// Runs the commands that start no window; returns -1 when the program is to start.
int RunShortCommand(int argc, char** argv) {
    const Command command = ParseCommandLine({argv + 1, argv + argc});
    switch (command.kind) {
    case CommandKind::Run:
        return -1;
    case CommandKind::Shot:
        return RunShotCommand();
    case CommandKind::Help:
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    case CommandKind::Version:
        std::printf("%s\n", VersionText().c_str());
        return 0;
    case CommandKind::BadUsage:
        std::fprintf(stderr, "pictavan: argumento desconhecido: %s\n%s", command.badArgument.c_str(),
                     UsageText().c_str());
        return kBadUsageExitStatus;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = RunShortCommand(argc, argv); status >= 0) return status;
    return RunProgramModule(argc, argv);
}
