/*
 * Edits INI text as a list of lines, each kept with its own ending, so that Text gives back byte
 * for byte whatever was not changed. Reading and writing search alike: FindSection finds the
 * header, FindKey scans up to the next header, and ParseKeyLine marks where the value lies.
 * StoredValue adds quotes where a bare value would not survive, and ValueOf takes them off again.
 */
#include "ini_document.h"

#include "text_encoding.h"

#include <algorithm>
#include <optional>

namespace {

constexpr std::size_t kNone = std::string_view::npos;
constexpr std::string_view kBlanks = " \t\r\f\v";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::string_view TrimLeft(std::string_view s) {
    const std::size_t first = s.find_first_not_of(kBlanks);
    return first == kNone ? std::string_view() : s.substr(first);
}

std::string_view Trim(std::string_view s) {
    s = TrimLeft(s);
    // When nothing is left, find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
    // empty.
    return s.substr(0, s.find_last_not_of(kBlanks) + 1);
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Only A to Z are folded; other bytes, such as those of accented letters, must match exactly,
// whatever the locale.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// "[name]": the name runs to the last "]" of the line, as Windows reads it.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = TrimLeft(line);
    if (line.empty() || line[0] != '[') return std::nullopt;
    // "[a]b] x" names the section "a]b": what follows the last "]" is ignored, and a "[" without
    // any "]" is no section.
    const std::size_t close = line.rfind(']');
    if (close == kNone) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

struct KeyLine {
    // A view into the parsed line, valid only until that line changes.
    std::string_view name;
    std::size_t valueBegin;  // byte offsets of the value (blanks around it excluded)
    std::size_t valueEnd;
};

// "name=value". Section lines and comment lines (";" or "#" first) are no key lines.
std::optional<KeyLine> ParseKeyLine(std::string_view line) {
    const std::string_view content = TrimLeft(line);
    // SectionName is asked before the search for "=", so "[a=b]" is a header and not a key.
    if (content.empty() || content[0] == ';' || content[0] == '#' || SectionName(line)) return std::nullopt;
    const std::size_t equals = line.find('=');
    if (equals == kNone) return std::nullopt;
    // The offsets count from the start of the untrimmed line, so that WriteString can replace in
    // place: " a = b " gives 5 and 6.
    const std::size_t valueBegin = std::min(line.find_first_not_of(kBlanks, equals + 1), line.size());
    // For "a=  " the last non-blank is the "=", which would put the end at 2, before the beginning
    // at 4; max makes it an empty value at 4.
    const std::size_t valueEnd = std::max(line.find_last_not_of(kBlanks) + 1, valueBegin);
    return KeyLine{Trim(line.substr(0, equals)), valueBegin, valueEnd};
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

std::string_view StripQuotes(std::string_view value) {
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != kNone; }

// The value as a key line holds it, so that reading it back gives the value unchanged.
std::string StoredValue(std::string_view value) {
    // The rest of the value would become a line of its own when the text is read back.
    if (HasLineBreak(value)) throw IniFormatError("A settings value cannot hold a line break");
    const bool blankAtEnds = !value.empty() && (kBlanks.find(value.front()) != kNone || kBlanks.find(value.back()) != kNone);
    // A value already in quotes gets a second pair, because a read strips exactly one: "x" is
    // stored as ""x"" and comes back with its own quotes.
    if (blankAtEnds || StripQuotes(value).size() != value.size()) return "\"" + std::string(value) + "\"";
    return std::string(value);
}

void CheckSectionName(std::string_view name) {
    if (name.empty() || HasLineBreak(name)) {
        throw IniFormatError("Invalid settings section name \"" + std::string(name) + "\"");
    }
}

void CheckKeyName(std::string_view name) {
    // A name with "=" would be cut at it on reading, and a first ";" or "#" would make the line a
    // comment. With a first "[", a value ending in "]" could turn the line into a header.
    if (name.empty() || HasLineBreak(name) || name.find('=') != kNone || name[0] == '[' || name[0] == ';' ||
        name[0] == '#') {
        throw IniFormatError("Invalid settings key name \"" + std::string(name) + "\"");
    }
}

// What a read of the key line gives.
std::string ValueOf(std::string_view keyLine) {
    // The line must be a key line, as those FindKey returns are; the optional is dereferenced
    // unchecked.
    const KeyLine parsed = *ParseKeyLine(keyLine);
    const std::string_view stored = keyLine.substr(parsed.valueBegin, parsed.valueEnd - parsed.valueBegin);
    return std::string(FirstCharacters(DecodeSettingsText(StripQuotes(stored)), TIniDocument::kMaxValueLength));
}

}  // namespace

TIniDocument::TIniDocument(std::string_view bytes) {
    if (bytes.starts_with(kUtf8ByteOrderMark)) {
        byteOrderMark_ = kUtf8ByteOrderMark;
        bytes.remove_prefix(kUtf8ByteOrderMark.size());
    }
    bool newlineKnown = false;
    while (!bytes.empty()) {
        const std::size_t lineFeed = bytes.find('\n');
        std::string_view text = bytes.substr(0, lineFeed);
        std::string_view ending;
        if (lineFeed != kNone) {
            const bool crlf = text.ends_with('\r');
            if (crlf) text.remove_suffix(1);
            ending = crlf ? "\r\n" : "\n";
            // The first line ending found becomes the one for inserted lines; existing lines keep
            // theirs even in a mixed file.
            if (!newlineKnown) newline_ = ending;
            newlineKnown = true;
        }
        lines_.push_back({std::string(text), std::string(ending)});
        // The "\r" taken off the text is counted again in the ending, so the whole line is
        // consumed.
        bytes.remove_prefix(text.size() + ending.size());
    }
}

std::string TIniDocument::ReadString(std::string_view section, std::string_view key,
                                     std::string_view defaultValue) const {
    // Only the first section of that name is searched; a key found solely in a later duplicate
    // reads as the default.
    const std::size_t header = FindSection(Trim(section));
    const std::size_t at = header == kNone ? kNone : FindKey(header, Trim(key));
    if (at == kNone) return std::string(defaultValue);
    return ValueOf(lines_[at].text);
}

// Returns whether the text changed, so false means there is nothing new to save.
bool TIniDocument::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    CheckSectionName(section);
    CheckKeyName(key);
    // All checks that can throw come before the first change, so a refused write leaves the
    // document as it was.
    const std::string stored = StoredValue(value);

    const std::size_t header = FindSection(section);
    if (header == kNone) {
        InsertLine(lines_.size(), "[" + std::string(section) + "]");
        InsertLine(lines_.size(), std::string(key) + "=" + stored);
        return true;
    }
    const std::size_t at = FindKey(header, key);
    if (at == kNone) {
        // With the header at 4, keys at 5 and 6 and a blank line at 7, the new key goes in at 7
        // and the blank line moves to 8.
        InsertLine(LastKeyLine(header) + 1, std::string(key) + "=" + stored);
        return true;
    }
    // A line that already reads as the value keeps its bytes (its quotes, its code page).
    std::string& line = lines_[at].text;
    if (ValueOf(line) == value) return false;
    const KeyLine keyLine = *ParseKeyLine(line);
    // Only the value's bytes are replaced; the key's spelling and the blanks around "=" stay.
    line.replace(keyLine.valueBegin, keyLine.valueEnd - keyLine.valueBegin, stored);
    return true;
}

std::string TIniDocument::Text() const {
    std::string text = byteOrderMark_;
    for (const Line& line : lines_) text += line.text + line.ending;
    return text;
}

std::size_t TIniDocument::FindSection(std::string_view name) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto found = SectionName(lines_[i].text);
        if (found && SameName(*found, name)) return i;
    }
    return kNone;
}

std::size_t TIniDocument::SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines_.size() && !SectionName(lines_[i].text)) ++i;
    // For the last section this is the number of lines, one past the end.
    return i;
}

std::size_t TIniDocument::FindKey(std::size_t header, std::string_view key) const {
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const auto keyLine = ParseKeyLine(lines_[i].text);
        if (keyLine && SameName(keyLine->name, key)) return i;
    }
    return kNone;
}

// The section's last key line, or its header when it has none: new keys go right after it,
// ahead of the blank lines and comments that part it from the next section.
std::size_t TIniDocument::LastKeyLine(std::size_t header) const {
    std::size_t last = header;
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (ParseKeyLine(lines_[i].text)) last = i;
    }
    return last;
}

void TIniDocument::InsertLine(std::size_t at, std::string text) {
    // A last line without an ending would otherwise run together with the inserted one.
    if (at > 0 && lines_[at - 1].ending.empty()) lines_[at - 1].ending = newline_;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), newline_});
}
