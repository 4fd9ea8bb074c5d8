// sway's IPC socket ($SWAYSOCK): one request, one answer.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

// The message types used here, as i3 and sway number them.
inline constexpr std::uint32_t kSwayRunCommand = 0;
inline constexpr std::uint32_t kSwayGetTree = 4;

// Sends a message of `type` with `payload` and returns sway's answer (JSON); nothing when
// sway does not run here or does not answer in time.
std::optional<QByteArray> SwayRequest(std::uint32_t type, const QByteArray& payload = {});
