// Shot file names: "shot" + four digits + extension in the destination folder. A number
// belongs to one shot whatever its format, so it is taken when any of the three extensions
// exists; the search fills gaps, and a file is never overwritten.
#pragma once

#include "core/stream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

enum class ShotFormat { BMP256, BMPTrue, GIF, JPG };

constexpr std::uint16_t kShotNumbers = 10000;

// 0 -> "0000", 42 -> "0042", 9999 -> "9999".
std::string FormatShotNumber(std::uint16_t n);

// ".BMP", ".JPG" or ".GIF".
std::string ShotExtension(ShotFormat format);

// The folder as a shot uses it: empty becomes `defaultDestination`, and a "/" is appended when
// missing.
std::string NormaliseDestination(const std::string& folder, const std::string& defaultDestination);

// The first number from `first` on that no file (folders do not count) takes under any of
// the three extensions; none when all are taken.
std::optional<std::uint16_t> NextFreeShotNumber(const std::string& folder, std::uint16_t first = 0);

// The full name of shot number n.
std::string ShotFileName(const std::string& folder, std::uint16_t n, ShotFormat format);

// A newly created shot file. Creation is exclusive: when a free-looking name is taken by
// the time the file is made (another program was quicker), the next free number is used.
struct ShotFile {
    std::string path;
    std::unique_ptr<TFileStream> stream;
};

// Raises FileCreateError (with an empty name when all numbers are taken, as creating a
// file without a name fails).
ShotFile CreateShotFile(const std::string& folder, std::optional<std::uint16_t> number, ShotFormat format);
