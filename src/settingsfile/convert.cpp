/*
 * Parses an integer by taking off the sign, then the "$" that selects base 16, then reading the
 * digits; a failure at any point throws with the whole original text.
 */
#include "convert.h"

#include <charconv>
#include <cstdint>
#include <limits>

EConvertError::EConvertError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' is not a valid integer value") {}

int StrToInt(std::string_view text) {
    std::string_view rest = text;
    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    int base = 10;
    if (!rest.empty() && rest[0] == '$') {
        base = 16;
        rest.remove_prefix(1);
    }
    // An unsigned parse, so that from_chars takes no second sign of its own.
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), magnitude, base);
    // from_chars stops quietly at the first foreign character, so "12x" is caught by comparing the
    // end.
    if (rest.empty() || error != std::errc() || end != rest.data() + rest.size()) {
        throw EConvertError(text);
    }
    // Lets 2147483648 pass, since it is valid after a minus sign; the later check refuses it
    // without one.
    if (magnitude > std::uint64_t(std::numeric_limits<std::int32_t>::max()) + 1) throw EConvertError(text);
    const std::int64_t value = negative ? -std::int64_t(magnitude) : std::int64_t(magnitude);
    if (value > std::numeric_limits<std::int32_t>::max()) throw EConvertError(text);
    return static_cast<int>(value);
}

std::string IntToStr(int value) { return std::to_string(value); }
