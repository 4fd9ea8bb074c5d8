// The text of a settings file in the Windows INI form: section lines "[name]", each followed
// by its key lines "key=value". Keys are read and edited the way the Windows private-profile
// functions do it, and every line that is not edited keeps its bytes, so comments, sections
// and keys of other programs and the file's own layout survive our writes.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A section name, key name or value that a key line cannot hold (a line break, an "=" in a
// key name, an empty name).
class IniFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TIniDocument {
public:
    // Longest value a read hands back, in characters; a longer value is cut there.
    static constexpr std::size_t kMaxValueLength = 2047;

    TIniDocument() = default;
    // Takes the file's bytes as they are: "\r\n" or "\n" line endings, a UTF-8 byte order
    // mark, a last line without line ending.
    explicit TIniDocument(std::string_view bytes);

    // The value of key in section, or defaultValue when the section or the key is missing.
    // Names are matched letter case aside (ASCII) with blanks around them ignored; the first
    // section and the first key of that name count. Blanks around the value and one pair of
    // matching surrounding quotes (" or ') are dropped. The value comes back as UTF-8: bytes
    // that are not UTF-8 are read as Windows-1252.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;

    // Sets key in section to value (UTF-8). An existing key that already reads as value keeps
    // its line as it is; another existing key gets its new value in place; a new
    // key goes after the last key line of its section; a new section goes to the end. A value
    // that would not read back as it is (blanks at its ends, surrounding quotes) is written in
    // double quotes. Raises IniFormatError for a name or value a key line cannot hold.
    // Returns whether the text changed.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);

    // The whole file's bytes. Lines added by writes end as the file's first line does ("\n"
    // for a file that has none).
    std::string Text() const;

private:
    enum class LineKind { Other, Section, Key };

    // What a line's text holds, worked out once when the text is set.
    struct LineShape {
        LineKind kind = LineKind::Other;
        std::size_t nameBegin = 0;  // the section's or key's name, blanks around it excluded
        std::size_t nameEnd = 0;
        std::size_t valueBegin = 0;  // a key's value, blanks around it excluded
        std::size_t valueEnd = 0;
    };

    struct Line {
        std::string text;    // without its line ending
        std::string ending;  // "\r\n", "\n", or "" for a last line without one
        LineShape shape;

        std::string_view Name() const;
        std::string_view StoredValue() const;
    };

    static LineShape ShapeOf(std::string_view text);

    std::size_t FindSection(std::string_view name) const;
    std::size_t SectionEnd(std::size_t header) const;
    std::size_t FindKey(std::size_t header, std::string_view key) const;
    std::size_t LastKeyLine(std::size_t header) const;
    void InsertLine(std::size_t at, std::string text);

    std::string byteOrderMark_;
    std::vector<Line> lines_;
    std::string newline_ = "\n";
};
