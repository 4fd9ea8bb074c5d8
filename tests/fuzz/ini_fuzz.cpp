// Fuzzes the settings-file text: any bytes must parse, come back unchanged when nothing is
// written, and take writes so that the written keys read back as written while every other
// key keeps its value. Also feeds the values to the number conversion.
#include "settingsfile/convert.h"
#include "settingsfile/ini_document.h"
#include "settingsfile/text_encoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Key {
    const char* section;
    const char* key;
};

// Keys that inputs are likely to hold (the seeds have them) and the writes touch.
const Key kReadKeys[] = {
    {"PosWin", "X"},  {"PosWin", "Y"},  {"Flags", "JPG"},   {"Flags", "JPGQuality"}, {"Diretorio", "Destino"},
    {"Config", "X"},  {"Config", "Nick"}, {"Timer", "HIH"}, {"Timer", "Intervalo"},  {"Other", "Key"},
};

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// A value for a write, made from the input's bytes: one line, as UTF-8.
std::string ValueFrom(std::string_view bytes) {
    std::string value = DecodeSettingsText(bytes.substr(0, 64));
    for (char& c : value) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return value;
}

void ReadAllKeys(const TIniDocument& document, std::vector<std::string>& values) {
    values.clear();
    for (const Key& k : kReadKeys) {
        values.push_back(document.ReadString(k.section, k.key, "\x01missing"));
        try {
            const int number = StrToInt(values.back());
            Check(StrToInt(IntToStr(number)) == number, "number text round trip");
        } catch (const EConvertError&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    TIniDocument document(input);
    Check(document.Text() == input, "untouched text keeps its bytes");

    std::vector<std::string> before;
    ReadAllKeys(document, before);
    for (const std::string& value : before) {
        Check(IsValidUtf8(value), "values read are UTF-8");
        Check(FirstCharacters(value, TIniDocument::kMaxValueLength).size() == value.size(), "values are cut");
    }

    // Writes to keys 0 (PosWin X), 6 (Config Nick) and 9 (a section the seeds lack), and one
    // to a name taken from the input, which may be refused.
    const std::string value = ValueFrom(input.substr(size / 2));
    for (std::size_t i : {0, 6, 9}) document.WriteString(kReadKeys[i].section, kReadKeys[i].key, value);
    const std::string name = std::string(input.substr(0, 8));
    try {
        document.WriteString(name, name, value);
    } catch (const IniFormatError&) {
    }

    const TIniDocument reread(document.Text());
    std::vector<std::string> after;
    ReadAllKeys(reread, after);
    const std::string expected(FirstCharacters(value, TIniDocument::kMaxValueLength));
    // No key read has its section's name, so the write of name in section name changes none.
    for (std::size_t i = 0; i < after.size(); ++i) {
        const bool isWritten = i == 0 || i == 6 || i == 9;
        if (isWritten) {
            Check(after[i] == expected, "a written key reads back as written");
        } else {
            Check(after[i] == before[i], "other keys keep their values");
        }
    }
    return 0;
}
