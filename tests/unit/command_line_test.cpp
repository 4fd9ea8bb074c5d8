// The command line: which command each argument list asks for, and what --shot says and
// ends with for each answer of the running program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

struct ParseCase {
    std::vector<std::string> arguments;
    CommandKind kind;
    std::string badArgument;
};

TEST(CommandLine, ParsesEachForm) {
    const ParseCase cases[] = {
        {{}, CommandKind::Run, ""},
        {{"--shot"}, CommandKind::Shot, ""},
        {{"--help"}, CommandKind::Help, ""},
        {{"-h"}, CommandKind::Help, ""},
        {{"--version"}, CommandKind::Version, ""},
        {{"--bogus"}, CommandKind::BadUsage, "--bogus"},
        {{"shot"}, CommandKind::BadUsage, "shot"},
        {{"--SHOT"}, CommandKind::BadUsage, "--SHOT"},
        {{"--shot", "--help"}, CommandKind::BadUsage, "--help"},
        {{""}, CommandKind::BadUsage, ""},
    };
    for (const ParseCase& c : cases) {
        const Command command = ParseCommandLine(c.arguments);
        EXPECT_EQ(command.kind, c.kind) << testing::PrintToString(c.arguments);
        EXPECT_EQ(command.badArgument, c.badArgument) << testing::PrintToString(c.arguments);
    }
}

TEST(CommandLine, VersionAndUsage) {
    EXPECT_EQ(VersionText(), "Orvik Pictavan 1.1");
    for (const char* option : {"--shot", "--help", "--version"})
        EXPECT_NE(UsageText().find(option), std::string::npos) << option;
}

TEST(CommandLine, ShotSucceedsOnlyWhenAccepted) {
    EXPECT_EQ(ShotOutcomeExitStatus(ShotRequestOutcome::Accepted), 0);
    EXPECT_EQ(ShotOutcomeMessage(ShotRequestOutcome::Accepted), "");
    for (ShotRequestOutcome outcome : {ShotRequestOutcome::Refused, ShotRequestOutcome::NoInstance,
                                       ShotRequestOutcome::NoChannel, ShotRequestOutcome::Failed}) {
        EXPECT_EQ(ShotOutcomeExitStatus(outcome), 1);
        EXPECT_FALSE(ShotOutcomeMessage(outcome).empty());
    }
    EXPECT_EQ(ShotOutcomeMessage(ShotRequestOutcome::NoInstance), "O Orvik Pictavan não está em execução.");
}

}  // namespace
