#include "settingsfile/ini_document.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ReadCase {
    const char* what;
    std::string file;
    const char* section;
    const char* key;
    std::string expected;
};

const std::string kLong(3000, 'a');
std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

const ReadCase kReadCases[] = {
    {"names match letter case aside", "[posWIN]\nx=5\n", "PosWin", "X", "5"},
    {"X in PosWin", "[PosWin]\nX=10\nY=20\n[Config]\nX=000\nY=001\n", "PosWin", "X", "10"},
    {"Y in Config", "[PosWin]\nX=10\nY=20\n[Config]\nX=000\nY=001\n", "Config", "Y", "001"},
    {"missing key", "[PosWin]\nX=10\n", "PosWin", "Y", "default"},
    {"missing section", "[PosWin]\nX=10\n", "Flags", "X", "default"},
    {"empty file", "", "PosWin", "X", "default"},
    {"empty value is no default", "[Config]\nX=\n", "Config", "X", ""},
    {"blanks around names and value", "  [ Config ]  \n\t Nick  =  Bob Smith \t\n", "Config", "Nick", "Bob Smith"},
    {"blanks around the asked names", "[Config]\nNick=Bob\n", " Config ", " Nick ", "Bob"},
    {"double quotes dropped", "[Config]\nNick=\"  Bob \"\n", "Config", "Nick", "  Bob "},
    {"single quotes dropped", "[Config]\nNick='Bob'\n", "Config", "Nick", "Bob"},
    {"one pair only", "[Config]\nNick=\"\"Bob\"\"\n", "Config", "Nick", "\"Bob\""},
    {"quotes that differ stay", "[Config]\nNick=\"Bob'\n", "Config", "Nick", "\"Bob'"},
    {"a lone quote stays", "[Config]\nNick=\"\n", "Config", "Nick", "\""},
    {"an equals sign in the value", "[Diretorio]\nDestino=/a=b/\n", "Diretorio", "Destino", "/a=b/"},
    {"CRLF lines", "[Timer]\r\nHI=1\r\nIntervalo=500\r\n", "Timer", "Intervalo", "500"},
    {"last line without line ending", "[Timer]\nHI=1", "Timer", "HI", "1"},
    {"UTF-8 byte order mark", "\xEF\xBB\xBF[PosWin]\nX=3\n", "PosWin", "X", "3"},
    {"Windows-1252 value", "[Config]\nNick=An\xF4nimo\n", "Config", "Nick", "An\xC3\xB4nimo"},
    {"Windows-1252 high range", "[Config]\nNick=\x80\x81\x9F\n", "Config", "Nick", "\xE2\x82\xAC\xC2\x81\xC5\xB8"},
    {"UTF-8 value kept", "[Config]\nNick=An\xC3\xB4nimo \xE2\x82\xAC\n", "Config", "Nick", "An\xC3\xB4nimo \xE2\x82\xAC"},
    {"first section of a name counts", "[Config]\nNick=one\n[CONFIG]\nNick=two\n", "Config", "Nick", "one"},
    {"first key of a name counts", "[Config]\nNick=one\nnick=two\n", "Config", "Nick", "one"},
    {"key before any section", "Nick=free\n[Config]\n", "Config", "Nick", "default"},
    {"comment line", "[Config]\n;Nick=old\n", "Config", "Nick", "default"},
    {"unclosed bracket starts no section", "[PosWin]\nX=1\n[Config\nY=2\n", "PosWin", "Y", "2"},
    {"a key belongs to the nearest section above", "[PosWin]\n[Flags]\nX=1\n", "PosWin", "X", "default"},
    {"value cut at 2047 characters", "[Config]\nNick=" + kLong + "\n", "Config", "Nick", std::string(2047, 'a')},
    {"cut counts UTF-8 characters", "[Config]\nNick=" + Repeat("\xC3\xB4", 2100) + "\n", "Config", "Nick",
     Repeat("\xC3\xB4", 2047)},
    {"cut counts Windows-1252 characters", "[Config]\nNick=" + std::string(2100, '\xF4') + "\n", "Config", "Nick",
     Repeat("\xC3\xB4", 2047)},
};

class IniRead : public testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, GivesTheValueOrTheDefault) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(TIniDocument(c.file).ReadString(c.section, c.key, "default"), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, IniRead, testing::ValuesIn(kReadCases));

struct WriteCase {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

const WriteCase kWriteCases[] = {
    {"new key after the section's last key, before the blank line", "[A]\nk=1\n\n[B]\nk=1\n", "A", "n", "2",
     "[A]\nk=1\nn=2\n\n[B]\nk=1\n"},
    {"new key of a section without keys, before its comments", "[A]\n; note\n[B]\n", "a", "n", "2",
     "[A]\nn=2\n; note\n[B]\n"},
    {"new key after comments between keys", "[A]\nk=1\n; note\nm=3\n\n", "A", "n", "2",
     "[A]\nk=1\n; note\nm=3\nn=2\n\n"},
    {"new section at the end, last line ended first", "[A]\nk=1", "B", "n", "2", "[A]\nk=1\n[B]\nn=2\n"},
    {"new key in a CRLF file", "[A]\r\nk=1\r\n", "A", "n", "2", "[A]\r\nk=1\r\nn=2\r\n"},
    {"new section in a CRLF file", "[A]\r\nk=1\r\n", "B", "n", "2", "[A]\r\nk=1\r\n[B]\r\nn=2\r\n"},
    {"empty file", "", "A", "n", "", "[A]\nn=\n"},
    {"byte order mark kept", "\xEF\xBB\xBF[A]\n", "A", "n", "1", "\xEF\xBB\xBF[A]\nn=1\n"},
    {"value replaced in place, name and spacing kept", "[a]\n  kEY =  old  \n", "A", "Key", "new",
     "[a]\n  kEY =  new  \n"},
    {"empty value replaced", "[A]\nk=\n", "A", "k", "v", "[A]\nk=v\n"},
    {"a line that reads as the value stays", "[A]\nk = \"1\"\n", "A", "k", "1", "[A]\nk = \"1\"\n"},
    {"a Windows-1252 line that reads as the value stays", "[A]\nk=An\xF4nimo\n", "A", "k", "An\xC3\xB4nimo",
     "[A]\nk=An\xF4nimo\n"},
    {"blanks at the ends kept by quotes", "[A]\n", "A", "k", " x ", "[A]\nk=\" x \"\n"},
    {"surrounding quotes kept by quotes", "[A]\n", "A", "k", "'x'", "[A]\nk=\"'x'\"\n"},
    {"a new value is written as UTF-8", "[A]\nk=An\xF4nimo\n", "A", "k", "An\xC3\xB4nima",
     "[A]\nk=An\xC3\xB4nima\n"},
};

class IniWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyItsLine) {
    const WriteCase& c = GetParam();
    TIniDocument document(c.before);
    const bool changed = document.WriteString(c.section, c.key, c.value);
    EXPECT_EQ(document.Text(), c.after) << c.what;
    EXPECT_EQ(changed, c.before != c.after) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, IniWrite, testing::ValuesIn(kWriteCases));

TEST(IniWrite, EveryTextValueReadsBackUnchanged) {
    const char* values[] = {"", " lead", "trail\t", "\"q\"", "'q'", "\"", "\"q'", "a=b", "[x]", ";x",
                            "An\xC3\xB4nimo", "/home/ana/Imagens/"};
    for (const char* value : values) {
        TIniDocument document("[Config]\nNick=old\n");
        document.WriteString("Config", "Nick", value);
        EXPECT_EQ(TIniDocument(document.Text()).ReadString("Config", "Nick", "default"), value) << value;
    }
}

TEST(IniWrite, RefusesWhatAKeyLineCannotHold) {
    const std::string before = "[A]\nk=1\n";
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"A", "k", "two\nlines"}, {"A", "k", "x\r"},  {"A", "n", "[B]\nk=2"}, {"", "k", "1"},
        {" ", "k", "1"},          {"A\nB", "k", "1"}, {"A", "", "1"},         {"A", "a=b", "1"},
        {"A", "[k]", "1"},        {"A", ";k", "1"},
    };
    for (const auto& c : cases) {
        TIniDocument document(before);
        EXPECT_THROW(document.WriteString(c.section, c.key, c.value), IniFormatError)
            << c.section << "/" << c.key << "=" << c.value;
        EXPECT_EQ(document.Text(), before);
    }
}

TEST(IniDocument, UntouchedTextKeepsEveryByte) {
    const std::string odd = "\xEF\xBB\xBF junk before sections\r\n[A]\r\r\nk=\xF4\n\n; c\r\n[B\nx";
    EXPECT_EQ(TIniDocument(odd).Text(), odd);
}

}  // namespace
