#include "shot_files.h"

#include "core/errors.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

std::string FormatShotNumber(std::uint16_t n) {
    std::string text = std::to_string(n);
    if (text.size() == 1) return "000" + text;
    if (text.size() == 2) return "00" + text;
    if (text.size() == 3) return "0" + text;
    return text;
}

std::string ShotExtension(ShotFormat format) {
    switch (format) {
    case ShotFormat::JPG:
        return ".JPG";
    case ShotFormat::GIF:
        return ".GIF";
    case ShotFormat::BMP256:
    case ShotFormat::BMPTrue:
        break;
    }
    return ".BMP";
}

std::string NormaliseDestination(const std::string& folder, const std::string& defaultDestination) {
    if (folder.empty()) return defaultDestination;
    if (folder.back() != '/') return folder + '/';
    return folder;
}

std::optional<std::uint16_t> NextFreeShotNumber(const std::string& folder, std::uint16_t first) {
    for (std::uint16_t n = first; n < kShotNumbers; ++n) {
        const std::string base = folder + "shot" + FormatShotNumber(n);
        if (FileExists(base + ".BMP") || FileExists(base + ".JPG") || FileExists(base + ".GIF")) continue;
        return n;
    }
    return std::nullopt;
}

std::string ShotFileName(const std::string& folder, std::uint16_t n, ShotFormat format) {
    return folder + "shot" + FormatShotNumber(n) + ShotExtension(format);
}

ShotFile CreateShotFile(const std::string& folder, std::optional<std::uint16_t> number, ShotFormat format) {
    while (number) {
        const std::string path = ShotFileName(folder, *number, format);
        try {
            return {path, std::make_unique<TFileStream>(path, TFileStream::Mode::CreateNew)};
        } catch (const FileCreateError& e) {
            if (e.ErrorNumber() != EEXIST) throw;
        }
        number = *number + 1 < kShotNumbers ? NextFreeShotNumber(folder, std::uint16_t(*number + 1)) : std::nullopt;
    }
    throw FileCreateError("", ENOENT);
}
