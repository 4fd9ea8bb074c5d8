// The settings file on disk. The file is read once, when the object is made; reads and writes
// of keys then work on that copy in memory, and UpdateFile() writes the whole file back in one
// safe step. A reader makes one object and reads its keys; the writer makes one, writes all
// its keys and calls UpdateFile() once.
#pragma once

#include "ini_document.h"

#include <string>
#include <string_view>

class TIniFile {
public:
    explicit TIniFile(std::string path);

    const std::string& Path() const { return path_; }

    // Whether the file existed when it was read (or has been written since).
    bool Exists() const { return exists_; }

    // See TIniDocument::ReadString. A file that is missing or cannot be read gives defaultValue.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;

    // Changes the copy in memory only (see TIniDocument::WriteString); UpdateFile() saves it.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    // Writes the file when a write changed something: to a temporary file in the same folder,
    // then over the old file (a symbolic link stays and its target is replaced). Raises
    // FileCreateError or StreamWriteError and leaves the old file untouched on failure. A
    // file that exists but could not be read is not replaced (FileCreateError with the reason
    // it could not be read), so keys we never saw are not lost.
    void UpdateFile();

private:
    std::string path_;
    TIniDocument document_;
    bool exists_ = false;
    int readError_ = 0;  // errno of a failed read of an existing file
    bool modified_ = false;
};

// Removes the temporary files that writes of the settings file at `path` left behind when the
// program was killed during UpdateFile() (beside the link's target when the file is a link).
// Call at start-up, once no other instance can be writing the file.
void RemoveInterruptedWrites(const std::string& path);
