// Replacing a whole file so that it is never found half written: the new bytes go to a
// temporary file in the same folder, reach the disk, and then take the old file's name in one
// step. When anything fails the old file is left as it was and the temporary file is removed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <sys/types.h>

// The system's write(2); tests hand in one that fails.
using WriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t count)>;

// Raises FileCreateError (naming path) when the temporary file cannot be made or cannot take
// the file's name, StreamWriteError when the bytes do not all reach the disk. The new file
// keeps the old one's permissions; a new file gets the usual ones (0666 less the umask).
void ReplaceFileContents(const std::string& path, std::string_view bytes, const WriteFunction& write = {});
