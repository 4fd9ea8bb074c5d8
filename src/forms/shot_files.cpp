#include "shot_files.h"

#include "core/errors.h"

#include <bitset>
#include <cerrno>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <sys/stat.h>

namespace {

using TakenNumbers = std::bitset<kShotNumbers>;

// A name that is there and is not a folder (a link counts by what it points to).
bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The number in "shotNNNN.BMP", "shotNNNN.JPG" or "shotNNNN.GIF", spelled exactly so.
std::optional<std::uint16_t> ShotNumberOf(std::string_view name) {
    constexpr std::string_view prefix = "shot";
    if (name.size() != prefix.size() + 4 + 4 || !name.starts_with(prefix)) return std::nullopt;
    const std::string_view extension = name.substr(prefix.size() + 4);
    if (extension != ".BMP" && extension != ".JPG" && extension != ".GIF") return std::nullopt;
    std::uint16_t n = 0;
    for (const char digit : name.substr(prefix.size(), 4)) {
        if (digit < '0' || digit > '9') return std::nullopt;
        n = std::uint16_t(n * 10 + (digit - '0'));
    }
    return n;
}

// Whether a listed entry is a file by the same test as FileExists, asking the file system
// only when the listing does not say (links, and file systems that leave the type out).
bool ListedFileCounts(const std::string& folder, const dirent& entry) {
    if (entry.d_type == DT_REG) return true;
    if (entry.d_type == DT_DIR) return false;
    return FileExists(folder + entry.d_name);
}

// The taken numbers from one read of the folder; none when the folder cannot be listed.
std::optional<TakenNumbers> ListTakenNumbers(const std::string& folder) {
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!listing) return std::nullopt;
    TakenNumbers taken;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::optional<std::uint16_t> n = ShotNumberOf(entry->d_name);
        if (n && !taken[*n] && ListedFileCounts(folder, *entry)) taken.set(*n);
    }
    return taken;
}

// A folder that may be entered but not listed: each name is asked for on its own.
TakenNumbers ProbeTakenNumbers(const std::string& folder, std::uint16_t first) {
    TakenNumbers taken;
    for (std::uint16_t n = first; n < kShotNumbers; ++n) {
        const std::string base = folder + "shot" + FormatShotNumber(n);
        if (!FileExists(base + ".BMP") && !FileExists(base + ".JPG") && !FileExists(base + ".GIF")) break;
        taken.set(n);
    }
    return taken;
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
    // One read of the folder costs the same however many shots it holds; probing names one
    // by one grew with every shot taken.
    std::optional<TakenNumbers> listed = ListTakenNumbers(folder);
    const TakenNumbers taken = listed ? *listed : ProbeTakenNumbers(folder, first);
    for (std::uint16_t n = first; n < kShotNumbers; ++n)
        if (!taken[n]) return n;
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
