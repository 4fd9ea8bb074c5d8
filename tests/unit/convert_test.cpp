#include "settingsfile/convert.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(StrToInt, AcceptsSignedDecimalAndDollarHex) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"0", 0},       {"-0", 0},        {"+7", 7},          {"100", 100},           {"007", 7},
        {"-250", -250}, {"$1F", 31},      {"$ff", 255},       {"-$10", -16},          {"+$0", 0},
        {"2147483647", INT_MAX},          {"-2147483648", INT_MIN}, {"$7FFFFFFF", INT_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RejectsEverythingElseNamingTheText) {
    const char* cases[] = {"",      " 5",    "5 ",   "1.5",  "12abc", "+",          "-",           "$",
                           "--5",   "+-5",   "-+5",  "$-5",  "0x1F",  "2147483648", "-2147483649", "$80000000",
                           "1e3",   "\xC3\xB4", "99999999999999999999999"};
    for (const char* text : cases) {
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

TEST(IntToStr, WritesPlainDecimal) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(100), "100");
    EXPECT_EQ(IntToStr(-5), "-5");
    EXPECT_EQ(IntToStr(INT_MIN), "-2147483648");
    EXPECT_EQ(StrToInt(IntToStr(INT_MIN)), INT_MIN);
}

}  // namespace
