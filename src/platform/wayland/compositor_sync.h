// Waits for the compositor to act on the toolkit's requests: a window just hidden is off the
// screen before the caller goes on, with no fixed delay.
#pragma once

#include <chrono>

// How long the compositor may take to answer before the caller goes on anyway: one held up
// for longer than this is taken as done.
inline constexpr std::chrono::milliseconds kCompositorSyncBound{250};

// Sends the toolkit's queued requests (a hidden window's unmap among them) and returns once
// the compositor has handled all of them, or when `bound` has passed. Without a Wayland
// connection (another platform), returns at once.
void WaitUntilCompositorCaughtUp(std::chrono::milliseconds bound = kCompositorSyncBound);
