// Writing whole files safely: every byte of a buffer through write(2), and replacing a file
// so that it is never found half written. The new bytes go to a hidden temporary file in the
// same folder, reach the disk, and then take the file's name in one step; when anything
// fails the old file is left as it was and the temporary file is removed.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

// The system's write(2); tests hand in one that fails.
using WriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t count)>;

struct WriteResult {
    std::size_t written = 0;
    int errorNumber = 0;  // 0 when every byte was written; EIO for a write that wrote nothing
};
// Writes all of `bytes` to `fd`, going on after short writes and interruptions, and stops at
// the first write that fails.
WriteResult WriteAll(int fd, std::string_view bytes, const WriteFunction& write = {});

struct ReplaceOptions {
    // The new file's permissions; by default the old file's, or for a new file the usual
    // ones (0666 less the umask).
    std::optional<mode_t> mode;
    WriteFunction write;
};

// Why a replacement failed: the step, and the system's error number.
struct ReplaceFailure {
    enum class Step { Create, Write, Rename };
    Step step;
    int errorNumber;
};

// Replaces the file at `path` with `bytes` as described above; nothing when it worked.
std::optional<ReplaceFailure> ReplaceFile(const std::string& path, std::string_view bytes,
                                          const ReplaceOptions& options = {});

// ReplaceFile for the program's own files: raises FileCreateError (naming path) when the
// temporary file cannot be made or cannot take the file's name, StreamWriteError when the
// bytes do not all reach the disk.
void ReplaceFileContents(const std::string& path, std::string_view bytes, const WriteFunction& write = {});

// Removes the temporary files that replacements of `path` cut short (the process killed
// during the write) left behind: plain files of this user named exactly as ReplaceFileContents
// names them, in the file's folder. Nothing else is touched. Call it only while no other
// process may be replacing the same file.
void RemoveLeftoverTemporaries(const std::string& path);
