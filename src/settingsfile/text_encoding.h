// Text as settings files hold it: UTF-8 when we wrote it, the Windows single-byte code page
// when an older version of the program wrote it on Windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing
// beyond U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Decodes Windows-1252 bytes into UTF-8.
std::string Windows1252ToUtf8(std::string_view bytes);

// The bytes as UTF-8 text: kept as they are when they already are UTF-8, otherwise read as
// Windows-1252.
std::string DecodeSettingsText(std::string_view bytes);

// The first maxCharacters characters of UTF-8 text (never splits a character).
std::string_view FirstCharacters(std::string_view utf8, std::size_t maxCharacters);
