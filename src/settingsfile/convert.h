// Whole numbers to text and back, as the settings readers and writer need them: the text
// forms Delphi's StrToInt accepts and IntToStr writes.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// A text that is no whole number; the message names the text: "'<text>' is not a valid
// integer value".
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(std::string_view text);
};

// An optional sign, then decimal digits or "$" and hexadecimal digits, nothing else (no
// blanks). The number must fit in 32 bits; otherwise raises EConvertError.
int StrToInt(std::string_view text);

// Decimal, a minus sign when negative, no leading zeros.
std::string IntToStr(int value);
