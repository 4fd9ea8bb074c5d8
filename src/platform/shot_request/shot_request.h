// Asking the running program for a shot over the session D-Bus, from a process that starts
// no window: the `pictavan --shot` command. Plain libdbus, so the command loads no toolkit.
#pragma once

#include <string>

// What became of a request sent to the running program.
enum class ShotRequestOutcome {
    Accepted,
    Refused,     // a shot or an area pick is under way
    NoInstance,  // no program owns the bus name
    NoChannel,   // no session bus
    Failed,      // the running program did not answer
};

// Sends the request to the program that owns `applicationId` on the session bus and waits
// for its answer; starts nothing.
ShotRequestOutcome RequestShotOverDBus(const std::string& applicationId);

// The object path the running program serves the request at: the id with its dots as
// slashes.
std::string InstanceObjectPath(const std::string& applicationId);

// The one method served there, in the interface named by the application id; it takes
// nothing and answers whether the shot was accepted.
inline constexpr const char* kShotMethod = "Shot";
