/*
 * Holds a settings file as a list of lines and edits single lines in place, so that Text can join
 * everything back together. ShapeOf classifies each line once and records where its name and value
 * lie; lookups and edits rely on those offsets, so a changed text needs a new shape. Reads and
 * writes find the section header first, then search for the key up to the next header. Lines
 * before the first header are kept but never searched for keys. StoredForm and ReadForm are the
 * two directions between a value and its bytes in a key line.
 */
#include "ini_document.h"

#include "text_encoding.h"

#include <algorithm>

namespace {

constexpr std::size_t kNone = std::string_view::npos;
constexpr std::string_view kBlanks = " \t\r\f\v";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::string_view TrimLeft(std::string_view s) {
    const std::size_t first = s.find_first_not_of(kBlanks);
    return s.substr(first == kNone ? s.size() : first);  // an empty rest still points into s
}

std::string_view Trim(std::string_view s) {
    s = TrimLeft(s);
    // With nothing left, find_last_not_of gives npos and adding 1 wraps to 0. The empty view still
    // points into the caller's text, which ShapeOf needs to compute its offsets.
    return s.substr(0, s.find_last_not_of(kBlanks) + 1);
}

// Independent of the locale; bytes outside A to Z, including those of accented letters, must match
// exactly.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

std::string_view StripQuotes(std::string_view value) {
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != kNone; }

// The value as a key line holds it, so that reading it back gives the value unchanged.
std::string StoredForm(std::string_view value) {
    // On the next load a line break would split the value into two lines.
    if (HasLineBreak(value)) throw IniFormatError("A settings value cannot hold a line break");
    const bool blankAtEnds =
        !value.empty() && (kBlanks.find(value.front()) != kNone || kBlanks.find(value.back()) != kNone);
    // Reading strips one pair of quotes, so a value that has its own pair needs a second: "a" with
    // its quotes is stored as ""a"" and comes back with one pair.
    if (blankAtEnds || StripQuotes(value).size() != value.size()) return "\"" + std::string(value) + "\"";
    return std::string(value);
}

// What a read gives for a value as its key line holds it.
std::string ReadForm(std::string_view stored) {
    // The quotes go first, so they do not count towards the length limit.
    return std::string(FirstCharacters(DecodeSettingsText(StripQuotes(stored)), TIniDocument::kMaxValueLength));
}

void CheckSectionName(std::string_view name) {
    if (name.empty() || HasLineBreak(name)) {
        throw IniFormatError("Invalid settings section name \"" + std::string(name) + "\"");
    }
}

void CheckKeyName(std::string_view name) {
    // Each of these would make ShapeOf misread the line: "=" ends the name early, and a leading
    // "[", ";" or "#" can turn it into a section or a comment.
    if (name.empty() || HasLineBreak(name) || name.find('=') != kNone || name[0] == '[' || name[0] == ';' ||
        name[0] == '#') {
        throw IniFormatError("Invalid settings key name \"" + std::string(name) + "\"");
    }
}

}  // namespace

// "[name]" is a section line; the name runs to the last "]" of the line, as Windows reads it.
// "name=value" is a key line, unless ";" or "#" comes first (a comment). Anything else is
// kept and skipped.
TIniDocument::LineShape TIniDocument::ShapeOf(std::string_view text) {
    LineShape shape;
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == kNone || text[first] == ';' || text[first] == '#') return shape;
    if (text[first] == '[') {
        const std::size_t close = text.rfind(']');
        // Without a "]" the line may still be a key line: "[x=1" has the key "[x".
        if (close != kNone) {
            const std::string_view name = Trim(text.substr(first + 1, close - first - 1));
            shape.kind = LineKind::Section;
            // Offsets rather than views, because they stay right when the line's string is moved
            // or copied as the vector grows.
            shape.nameBegin = static_cast<std::size_t>(name.data() - text.data());
            shape.nameEnd = shape.nameBegin + name.size();
            return shape;
        }
    }
    const std::size_t equals = text.find('=');
    if (equals == kNone) return shape;
    const std::string_view name = Trim(text.substr(0, equals));
    shape.kind = LineKind::Key;
    shape.nameBegin = static_cast<std::size_t>(name.data() - text.data());
    shape.nameEnd = shape.nameBegin + name.size();
    shape.valueBegin = std::min(text.find_first_not_of(kBlanks, equals + 1), text.size());
    // When only blanks follow the "=", the last non-blank is the "=" itself, so the end would fall
    // before the beginning. For "k= " valueBegin is 3 and the end is raised from 2 to 3, giving an
    // empty value.
    shape.valueEnd = std::max(text.find_last_not_of(kBlanks) + 1, shape.valueBegin);
    return shape;
}

std::string_view TIniDocument::Line::Name() const {
    return std::string_view(text).substr(shape.nameBegin, shape.nameEnd - shape.nameBegin);
}

std::string_view TIniDocument::Line::StoredValue() const {
    return std::string_view(text).substr(shape.valueBegin, shape.valueEnd - shape.valueBegin);
}

TIniDocument::TIniDocument(std::string_view bytes) {
    if (bytes.starts_with(kUtf8ByteOrderMark)) {
        // Kept apart from the lines, since a mark in front of "[" would stop the first line from
        // being seen as a section. Text puts it back.
        byteOrderMark_ = kUtf8ByteOrderMark;
        bytes.remove_prefix(kUtf8ByteOrderMark.size());
    }
    bool newlineKnown = false;
    while (!bytes.empty()) {
        const std::size_t lineFeed = bytes.find('\n');
        // Without a line feed this takes all that is left, and the ending stays empty.
        std::string_view text = bytes.substr(0, lineFeed);
        std::string_view ending;
        if (lineFeed != kNone) {
            const bool crlf = text.ends_with('\r');
            if (crlf) text.remove_suffix(1);
            ending = crlf ? "\r\n" : "\n";
            if (!newlineKnown) newline_ = ending;
            newlineKnown = true;
        }
        lines_.push_back({std::string(text), std::string(ending), ShapeOf(text)});
        bytes.remove_prefix(text.size() + ending.size());
    }
}

std::string TIniDocument::ReadString(std::string_view section, std::string_view key,
                                     std::string_view defaultValue) const {
    const std::size_t header = FindSection(Trim(section));
    const std::size_t at = header == kNone ? kNone : FindKey(header, Trim(key));
    if (at == kNone) return std::string(defaultValue);
    return ReadForm(lines_[at].StoredValue());
}

bool TIniDocument::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    // All checks, including those in StoredForm, come before the first change, so an exception
    // leaves the document as it was.
    CheckSectionName(section);
    CheckKeyName(key);
    const std::string stored = StoredForm(value);

    const std::size_t header = FindSection(section);
    if (header == kNone) {
        InsertLine(lines_.size(), "[" + std::string(section) + "]");
        // The size is taken anew here, which puts the key after the header just added.
        InsertLine(lines_.size(), std::string(key) + "=" + stored);
        return true;
    }
    const std::size_t at = FindKey(header, key);
    if (at == kNone) {
        InsertLine(LastKeyLine(header) + 1, std::string(key) + "=" + stored);
        return true;
    }
    // A line that already reads as the value keeps its bytes (its quotes, its code page).
    Line& line = lines_[at];
    if (ReadForm(line.StoredValue()) == value) return false;
    // Replaces the value's range only, so the spelling of the key and the blanks around the value
    // stay.
    line.text.replace(line.shape.valueBegin, line.shape.valueEnd - line.shape.valueBegin, stored);
    line.shape = ShapeOf(line.text);
    return true;
}

std::string TIniDocument::Text() const {
    std::string text = byteOrderMark_;
    for (const Line& line : lines_) text += line.text + line.ending;
    return text;
}

std::size_t TIniDocument::FindSection(std::string_view name) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].shape.kind == LineKind::Section && SameName(lines_[i].Name(), name)) return i;
    }
    return kNone;
}

// The index just past the section's last line, which is the next header or the number of lines.
std::size_t TIniDocument::SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines_.size() && lines_[i].shape.kind != LineKind::Section) ++i;
    return i;
}

std::size_t TIniDocument::FindKey(std::size_t header, std::string_view key) const {
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (lines_[i].shape.kind == LineKind::Key && SameName(lines_[i].Name(), key)) return i;
    }
    return kNone;
}

// The section's last key line, or its header when it has none: new keys go right after it,
// ahead of the blank lines and comments that part it from the next section.
std::size_t TIniDocument::LastKeyLine(std::size_t header) const {
    std::size_t last = header;
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (lines_[i].shape.kind == LineKind::Key) last = i;
    }
    return last;
}

void TIniDocument::InsertLine(std::size_t at, std::string text) {
    // A last line without an ending would otherwise run together with the new one: adding j=2
    // after an unended "k=1" would give "k=1j=2".
    if (at > 0 && lines_[at - 1].ending.empty()) lines_[at - 1].ending = newline_;
    // Worked out before the text is moved into the new line, as the moved-from string can no
    // longer be relied on.
    const LineShape shape = ShapeOf(text);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), newline_, shape});
}
